package android.content;

import android.os.Parcelable;

public final class ComponentName implements Parcelable {
    private final String pkg;
    private final String cls;

    public ComponentName(String pkg, String cls) {
        this.pkg = pkg;
        this.cls = cls;
    }

    public String getPackageName() {
        return pkg;
    }

    @Override
    public String toString() {
        return "ComponentName{" + pkg + "/" + cls + "}";
    }
}
