package karvo.standin;

import android.app.Activity;
import android.content.BroadcastReceiver;
import android.content.ComponentName;
import android.content.Intent;
import android.content.IntentSender;
import com.karvo.game2048.KarvoBridge;

/** Plays the system's share sheet for the last one started: a pick (or none), then it closes. */
public final class ShareSheet {
    private ShareSheet() {}

    /** On the user-interface thread, as Android does; `picked` null closes the sheet without a pick. */
    public static void finish(final Activity activity, final String picked) {
        final Intent chooser = Activity.lastForResult;
        final int code = Activity.lastRequestCode;
        Calls.postToUi(() -> {
            if (picked != null && chooser != null) {
                IntentSender sender = (IntentSender) chooser.extra(Intent.EXTRA_CHOSEN_COMPONENT_INTENT_SENDER);
                Intent notice = sender.owner.intent;
                notice.putExtra(Intent.EXTRA_CHOSEN_COMPONENT, new ComponentName(picked, picked + ".ShareActivity"));
                try {
                    BroadcastReceiver receiver =
                            (BroadcastReceiver) notice.component.getDeclaredConstructor().newInstance();
                    receiver.onReceive(activity, notice);
                } catch (ReflectiveOperationException e) {
                    throw new IllegalStateException(e);
                }
            }
            KarvoBridge.onActivityResult(code, 0);
        });
    }
}
