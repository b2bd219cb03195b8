package android.content;

import android.content.pm.PackageManager;
import android.net.ConnectivityManager;
import java.io.File;
import karvo.standin.Calls;

public class Context {
    public static final String CONNECTIVITY_SERVICE = "connectivity";

    public Object getSystemService(String name) {
        Calls.record("android.content.Context.getSystemService", name);
        return CONNECTIVITY_SERVICE.equals(name) ? new ConnectivityManager() : null;
    }

    public File getCacheDir() {
        Calls.record("android.content.Context.getCacheDir");
        String folder = Calls.setting("cacheDir", "");
        return folder.isEmpty() ? null : new File(folder);
    }

    public File getFilesDir() {
        Calls.record("android.content.Context.getFilesDir");
        String folder = Calls.setting("filesDir", "");
        return folder.isEmpty() ? null : new File(folder);
    }

    public String getPackageName() {
        Calls.record("android.content.Context.getPackageName");
        return Calls.setting("packageName", "com.karvo.game2048");
    }

    public PackageManager getPackageManager() {
        Calls.record("android.content.Context.getPackageManager");
        return new PackageManager();
    }

    @Override
    public String toString() {
        return getClass().getSimpleName();
    }
}
