package com.karvo.game2048;

import android.content.Intent;
import android.content.res.AssetManager;
import android.os.Bundle;
import android.util.Log;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import org.libsdl.app.SDLActivity;

/**
 * SDL's activity with the game: the native libraries to load, the assets unpacked where the
 * game reads files, and the share sheet's result handed to the bridge. Portrait, as the manifest
 * says; the back key reaches the game as its Escape (see the native entry point).
 */
public class KarvoActivity extends SDLActivity {
    private static final String TAG = "Karvo2048";

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_ttf", "SDL2_mixer", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        unpackAssets();
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onActivityResult(int requestCode, int resultCode, Intent data) {
        super.onActivityResult(requestCode, resultCode, data);
        KarvoBridge.onActivityResult(requestCode, resultCode);
    }

    /**
     * The game reads its scenes, language files, fonts and sounds as files: the packed copy
     * ("game/" in the package's assets) goes to files/assets once per installed build, marked with
     * the build's install time so an update replaces it.
     */
    private void unpackAssets() {
        File target = new File(getFilesDir(), "assets");
        File marker = new File(target, ".unpacked");
        String stamp;
        try {
            stamp = Long.toString(getPackageManager().getPackageInfo(getPackageName(), 0).lastUpdateTime);
        } catch (Exception e) {
            stamp = "unknown";
        }
        if (stamp.equals(readText(marker))) return;
        deleteTree(target);
        try {
            copyTree(getAssets(), "game", target);
            try (OutputStream out = new FileOutputStream(marker)) {
                out.write(stamp.getBytes(StandardCharsets.UTF_8));
            }
        } catch (IOException e) {
            Log.e(TAG, "the assets could not be unpacked", e);
        }
    }

    private static void copyTree(AssetManager assets, String path, File target) throws IOException {
        String[] names = assets.list(path);
        if (names == null || names.length == 0) {
            try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(target)) {
                byte[] buffer = new byte[64 * 1024];
                for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
            }
            return;
        }
        if (!target.isDirectory() && !target.mkdirs()) throw new IOException("can't make " + target);
        for (String name : names) copyTree(assets, path + "/" + name, new File(target, name));
    }

    private static void deleteTree(File file) {
        File[] children = file.listFiles();
        if (children != null) for (File child : children) deleteTree(child);
        if (file.exists() && !file.delete()) Log.w(TAG, "can't remove " + file);
    }

    private static String readText(File file) {
        try (InputStream in = new java.io.FileInputStream(file)) {
            byte[] bytes = new byte[64];
            int n = in.read(bytes);
            return n > 0 ? new String(bytes, 0, n, StandardCharsets.UTF_8) : "";
        } catch (IOException e) {
            return "";
        }
    }
}
