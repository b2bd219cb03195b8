package android.net;

import android.os.Parcelable;
import karvo.standin.Calls;

public final class Uri implements Parcelable {
    private final String text;

    private Uri(String text) {
        this.text = text;
    }

    public static Uri parse(String text) {
        Calls.record("android.net.Uri.parse", text);
        return new Uri(text);
    }

    /** The stand-in file provider's way of making one, not recorded as a parse. */
    public static Uri of(String text) {
        return new Uri(text);
    }

    @Override
    public String toString() {
        return text;
    }
}
