package android.content;

import android.app.PendingIntent;

public final class IntentSender {
    public final PendingIntent owner;

    public IntentSender(PendingIntent owner) {
        this.owner = owner;
    }
}
