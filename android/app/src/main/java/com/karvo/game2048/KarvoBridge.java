package com.karvo.game2048;

import android.app.Activity;
import android.app.PendingIntent;
import android.content.ActivityNotFoundException;
import android.content.Context;
import android.content.Intent;
import android.content.pm.PackageManager;
import android.net.ConnectivityManager;
import android.net.Network;
import android.net.NetworkCapabilities;
import android.net.Uri;
import android.widget.Toast;
import androidx.core.content.FileProvider;
import java.io.File;
import java.net.URLConnection;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;

/**
 * Everything the game's native code asks of Android, as a few static methods with plain
 * arguments, so the native side looks up a handful of stable methods once. Each method catches
 * what Android documents it to throw in normal use (nothing accepts an intent, an unknown
 * package); anything else reaches the native caller, which clears and logs it.
 *
 * Answers that come later (sign-in, reports, the share sheet) go back through the two native
 * methods with the native bridge's handle and the request it gave, on whatever thread Android
 * answers; the native side carries them over to the game's thread.
 */
public final class KarvoBridge {
    /** The extra of the share sheet's pick notice that names the request. */
    static final String EXTRA_SHARE_REQUEST = "com.karvo.game2048.SHARE_REQUEST";

    /** The same numbers as the native side's share outcomes. */
    static final int SHARE_UNKNOWN = 0;
    static final int SHARE_SHARED = 1;
    static final int SHARE_NOT_SHARED = 2;

    /** Request codes of our activity results start here; SDL's own stay below. */
    static final int SHARE_REQUEST_BASE = 0x4b00;

    static native void nativeAnswer(long bridge, long request, boolean ok);

    static native void nativeShareResult(long bridge, long request, int result, String app);

    private KarvoBridge() {}

    // System toast ------------------------------------------------------------------------------

    /** Posts a short toast to the activity's user-interface thread; never waits for it. */
    public static void showToast(final Activity activity, final String message) {
        activity.runOnUiThread(new Runnable() {
            @Override
            public void run() {
                Toast.makeText(activity, message, Toast.LENGTH_SHORT).show();
            }
        });
    }

    // Send intent and links -------------------------------------------------------------------

    /** A plain send intent, started as it is (no chooser); false when no app accepts it. */
    public static boolean sendText(Activity activity, String subject, String text, String type) {
        Intent intent = new Intent();
        intent.setAction(Intent.ACTION_SEND);
        intent.putExtra(Intent.EXTRA_SUBJECT, subject);
        intent.putExtra(Intent.EXTRA_TEXT, text);
        intent.setType(type);
        return start(activity, intent);
    }

    /** Views the address; when no app takes it (no store app), the fallback when there is one. */
    public static boolean openUrl(Activity activity, String url, String fallback) {
        if (start(activity, new Intent(Intent.ACTION_VIEW, Uri.parse(url)))) return true;
        return fallback != null && !fallback.isEmpty()
                && start(activity, new Intent(Intent.ACTION_VIEW, Uri.parse(fallback)));
    }

    private static boolean start(Activity activity, Intent intent) {
        try {
            activity.startActivity(intent);
            return true;
        } catch (ActivityNotFoundException e) {
            return false;
        }
    }

    // Device and app --------------------------------------------------------------------------

    /** 0: no network that carries traffic, 1: carrier data, 2: a local network (Wi-Fi, cable). */
    public static int networkReachability(Context context) {
        ConnectivityManager manager = (ConnectivityManager) context.getSystemService(Context.CONNECTIVITY_SERVICE);
        if (manager == null) return 0;
        Network network = manager.getActiveNetwork();
        if (network == null) return 0;
        NetworkCapabilities caps = manager.getNetworkCapabilities(network);
        if (caps == null || !caps.hasCapability(NetworkCapabilities.NET_CAPABILITY_INTERNET)) return 0;
        return caps.hasTransport(NetworkCapabilities.TRANSPORT_CELLULAR) ? 1 : 2;
    }

    /** The app's cache folder, or null when the system gives none. */
    public static String cacheFolder(Context context) {
        File folder = context.getCacheDir();
        return folder == null ? null : folder.getAbsolutePath();
    }

    /** The app's private data folder, or null. */
    public static String filesFolder(Context context) {
        File folder = context.getFilesDir();
        return folder == null ? null : folder.getAbsolutePath();
    }

    public static String packageName(Context context) {
        return context.getPackageName();
    }

    /** The version name of the installed package, or "" when the system doesn't know it. */
    public static String versionName(Context context) {
        try {
            String name = context.getPackageManager().getPackageInfo(context.getPackageName(), 0).versionName;
            return name == null ? "" : name;
        } catch (PackageManager.NameNotFoundException e) {
            return "";
        }
    }

    /** The user's language and region, "pt-BR". */
    public static String localeTag() {
        return Locale.getDefault().toLanguageTag();
    }

    // Share sheet -----------------------------------------------------------------------------

    private static final class PendingShare {
        final long bridge;
        final long request;

        PendingShare(long bridge, long request) {
            this.bridge = bridge;
            this.request = request;
        }
    }

    private static final Object shareLock = new Object();
    private static final Map<Integer, PendingShare> pendingShares = new HashMap<>();
    private static int nextShareCode = 0;

    /**
     * Opens the share sheet for a file of the cache folder, offered through the app's file
     * provider. The outcome is reported once: Shared with the picked app's package when the
     * player picks one, NotShared when the sheet closes without a pick. False (and no report)
     * when the sheet can't be opened.
     */
    public static boolean shareFile(Activity activity, long bridge, long request, String path, String subject,
                                    String text) {
        File file = new File(path);
        Uri uri;
        try {
            uri = FileProvider.getUriForFile(activity, activity.getPackageName() + ".fileprovider", file);
        } catch (IllegalArgumentException e) {
            return false;  // outside the folders the provider serves
        }
        String type = URLConnection.guessContentTypeFromName(file.getName());
        Intent send = new Intent(Intent.ACTION_SEND);
        send.setType(type == null ? "application/octet-stream" : type);
        send.putExtra(Intent.EXTRA_STREAM, uri);
        send.putExtra(Intent.EXTRA_SUBJECT, subject);
        send.putExtra(Intent.EXTRA_TEXT, text);
        send.addFlags(Intent.FLAG_GRANT_READ_URI_PERMISSION);

        int code;
        synchronized (shareLock) {
            code = SHARE_REQUEST_BASE + (nextShareCode++ & 0xff);
            pendingShares.put(code, new PendingShare(bridge, request));
        }
        Intent picked = new Intent(activity, ShareTargetReceiver.class);
        picked.putExtra(EXTRA_SHARE_REQUEST, code);
        // Mutable: the sheet fills in the picked component.
        PendingIntent notice = PendingIntent.getBroadcast(activity, code, picked,
                PendingIntent.FLAG_UPDATE_CURRENT | PendingIntent.FLAG_MUTABLE);
        Intent chooser = Intent.createChooser(send, subject, notice.getIntentSender());
        chooser.addFlags(Intent.FLAG_GRANT_READ_URI_PERMISSION);
        try {
            activity.startActivityForResult(chooser, code);
            return true;
        } catch (ActivityNotFoundException e) {
            takePending(code);
            return false;
        }
    }

    /** The share sheet's pick, from {@link ShareTargetReceiver}. */
    static void shareTargetChosen(int code, String app) {
        PendingShare share = takePending(code);
        if (share != null) nativeShareResult(share.bridge, share.request, SHARE_SHARED, app);
    }

    /** From the activity's onActivityResult: the sheet closed; without a pick, nothing was shared. */
    public static void onActivityResult(int code, int resultCode) {
        PendingShare share = takePending(code);
        if (share != null) nativeShareResult(share.bridge, share.request, SHARE_NOT_SHARED, "");
    }

    private static PendingShare takePending(int code) {
        synchronized (shareLock) {
            return pendingShares.remove(code);
        }
    }

    // Game services ---------------------------------------------------------------------------

    private static volatile GameServicesClient gameServices = loadGameServices();

    private static GameServicesClient loadGameServices() {
        try {
            return (GameServicesClient) Class.forName("com.karvo.game2048.PlayGameServicesClient")
                    .getDeclaredConstructor().newInstance();
        } catch (ReflectiveOperationException | ClassCastException e) {
            return new NoGameServices();
        }
    }

    /** Replaces the game services (a build's own client, a test's). */
    public static void useGameServices(GameServicesClient client) {
        gameServices = client == null ? new NoGameServices() : client;
    }

    private static GameServicesClient.Answer answerTo(final long bridge, final long request) {
        return new GameServicesClient.Answer() {
            private boolean answered;

            @Override
            public synchronized void done(boolean ok) {
                if (answered) return;
                answered = true;
                nativeAnswer(bridge, request, ok);
            }
        };
    }

    public static void gamesInitialize(Activity activity, boolean requestEmail, boolean requestServerAuthCode) {
        gameServices.initialize(activity, requestEmail, requestServerAuthCode);
    }

    public static void gamesActivate(Activity activity) {
        gameServices.activate(activity);
    }

    public static void gamesSignIn(Activity activity, long bridge, long request) {
        gameServices.signIn(activity, answerTo(bridge, request));
    }

    public static boolean gamesIsSignedIn() {
        return gameServices.isSignedIn();
    }

    public static void gamesSubmitScore(Activity activity, String leaderboardId, long score, long bridge,
                                        long request) {
        gameServices.submitScore(activity, leaderboardId, score, answerTo(bridge, request));
    }

    public static void gamesReportProgress(Activity activity, String achievementId, double percent, long bridge,
                                           long request) {
        gameServices.reportProgress(activity, achievementId, percent, answerTo(bridge, request));
    }

    public static void gamesShowLeaderboards(Activity activity) {
        gameServices.showLeaderboards(activity);
    }

    public static void gamesShowAchievements(Activity activity) {
        gameServices.showAchievements(activity);
    }
}
