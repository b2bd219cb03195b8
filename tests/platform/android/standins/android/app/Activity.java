package android.app;

import android.content.Context;
import android.content.Intent;
import karvo.standin.Calls;

public class Activity extends Context {
    /** What the last startActivityForResult started, for a test to finish it. */
    public static volatile Intent lastForResult;
    public static volatile int lastRequestCode;

    public void runOnUiThread(Runnable task) {
        Calls.record("android.app.Activity.runOnUiThread", "task");
        Calls.postToUi(task);
    }

    public void startActivity(Intent intent) {
        Calls.record("android.app.Activity.startActivity", intent);
    }

    public void startActivityForResult(Intent intent, int requestCode) {
        Calls.record("android.app.Activity.startActivityForResult", intent, requestCode);
        lastForResult = intent;
        lastRequestCode = requestCode;
    }
}
