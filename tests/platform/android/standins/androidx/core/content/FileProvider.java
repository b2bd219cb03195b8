package androidx.core.content;

import android.content.Context;
import android.net.Uri;
import java.io.File;
import karvo.standin.Calls;

/** Serves the files of the cache folder only, as the app's provider paths say. */
public class FileProvider {
    public static Uri getUriForFile(Context context, String authority, File file) {
        Calls.record("androidx.core.content.FileProvider.getUriForFile", context, authority, file.getPath());
        String cache = Calls.setting("cacheDir", "");
        String parent = file.getAbsoluteFile().getParent();
        if (cache.isEmpty() || parent == null || !parent.equals(new File(cache).getAbsolutePath()))
            throw new IllegalArgumentException("Failed to find configured root that contains " + file.getPath());
        return Uri.of("content://" + authority + "/cache/" + file.getName());
    }
}
