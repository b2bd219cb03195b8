package android.content.pm;

import karvo.standin.Calls;

public class PackageManager {
    public static class NameNotFoundException extends Exception {
        private static final long serialVersionUID = 1L;

        public NameNotFoundException(String name) {
            super(name);
        }
    }

    public PackageInfo getPackageInfo(String packageName, int flags) throws NameNotFoundException {
        Calls.record("android.content.pm.PackageManager.getPackageInfo", packageName, flags);
        String version = Calls.setting("versionName", "1.2.3");
        if (version.equals("unknown-package")) throw new NameNotFoundException(packageName);
        PackageInfo info = new PackageInfo();
        info.versionName = version;
        return info;
    }
}
