package com.karvo.game2048;

import android.content.BroadcastReceiver;
import android.content.ComponentName;
import android.content.Context;
import android.content.Intent;

/** Told by the share sheet which app the player picked; the bridge reports the share with it. */
public final class ShareTargetReceiver extends BroadcastReceiver {
    @Override
    public void onReceive(Context context, Intent intent) {
        ComponentName chosen = intent.getParcelableExtra(Intent.EXTRA_CHOSEN_COMPONENT);
        KarvoBridge.shareTargetChosen(intent.getIntExtra(KarvoBridge.EXTRA_SHARE_REQUEST, -1),
                chosen == null ? "" : chosen.getPackageName());
    }
}
