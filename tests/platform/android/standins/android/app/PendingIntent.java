package android.app;

import android.content.Context;
import android.content.Intent;
import android.content.IntentSender;
import karvo.standin.Calls;

public final class PendingIntent {
    public static final int FLAG_UPDATE_CURRENT = 0x08000000;
    public static final int FLAG_MUTABLE = 0x02000000;

    public final Intent intent;

    private PendingIntent(Intent intent) {
        this.intent = intent;
    }

    public static PendingIntent getBroadcast(Context context, int requestCode, Intent intent, int flags) {
        Calls.record("android.app.PendingIntent.getBroadcast", context, requestCode, intent, "0x" + Integer.toHexString(flags));
        return new PendingIntent(intent);
    }

    public IntentSender getIntentSender() {
        return new IntentSender(this);
    }

    @Override
    public String toString() {
        return "PendingIntent";
    }
}
