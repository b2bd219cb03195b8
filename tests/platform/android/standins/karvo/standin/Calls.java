package karvo.standin;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * The stand-ins' record of every call made to them, with the thread it ran on, and the switches a
 * test sets: a call that must throw, the state the stand-ins report. The stand-in user-interface
 * thread is one thread named "android-ui".
 */
public final class Calls {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String> failures = new HashMap<>();
    private static final Map<String, String> settings = new HashMap<>();
    private static final ExecutorService ui = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "android-ui");
        t.setDaemon(true);
        return t;
    });

    private Calls() {}

    /** Records `Class.method(args) on thread`, then throws if the test asked this call to. */
    public static void record(String call, Object... args) {
        StringBuilder line = new StringBuilder(call).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) line.append(", ");
            line.append(show(args[i]));
        }
        line.append(") on ").append(Thread.currentThread().getName());
        String failure;
        synchronized (Calls.class) {
            calls.add(line.toString());
            failure = failures.remove(call);
        }
        if (failure != null) throw make(failure, call);
    }

    private static String show(Object arg) {
        if (arg == null) return "null";
        if (arg instanceof CharSequence) return "\"" + arg + "\"";
        if (arg instanceof Number || arg instanceof Boolean) return arg.toString();
        if (arg instanceof Class) return ((Class<?>) arg).getSimpleName() + ".class";
        return arg.toString();
    }

    private static RuntimeException make(String kind, String call) {
        String message = "stand-in " + call + " was told to fail";
        switch (kind) {
            case "ActivityNotFoundException": return new android.content.ActivityNotFoundException(message);
            case "SecurityException": return new SecurityException(message);
            case "IllegalArgumentException": return new IllegalArgumentException(message);
            default: return new IllegalStateException(message);
        }
    }

    /** The calls recorded since the last take, oldest first. */
    public static synchronized String[] take() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    /** The next call of `call` throws an exception of the kind named. */
    public static synchronized void failNext(String call, String kind) {
        failures.put(call, kind);
    }

    public static synchronized void set(String key, String value) {
        settings.put(key, value);
    }

    public static synchronized String setting(String key, String otherwise) {
        String value = settings.get(key);
        return value == null ? otherwise : value;
    }

    public static synchronized void reset() {
        calls.clear();
        failures.clear();
        settings.clear();
    }

    public static void postToUi(Runnable task) {
        ui.execute(task);
    }

    private static CountDownLatch held;

    /** Keeps the user-interface thread busy until releaseUi, as a slow frame of Android's would. */
    public static synchronized void holdUi() {
        final CountDownLatch latch = new CountDownLatch(1);
        held = latch;
        ui.execute(() -> {
            try {
                latch.await(10, TimeUnit.SECONDS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        });
    }

    public static synchronized void releaseUi() {
        if (held != null) held.countDown();
        held = null;
    }

    /** Waits until everything posted to the user-interface thread so far has run. */
    public static void awaitUi() throws Exception {
        ui.submit(() -> {}).get(10, TimeUnit.SECONDS);
    }
}
