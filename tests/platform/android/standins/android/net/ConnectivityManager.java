package android.net;

import karvo.standin.Calls;

public class ConnectivityManager {
    public Network getActiveNetwork() {
        Calls.record("android.net.ConnectivityManager.getActiveNetwork");
        return Calls.setting("network", "wifi").equals("none") ? null : new Network();
    }

    public NetworkCapabilities getNetworkCapabilities(Network network) {
        Calls.record("android.net.ConnectivityManager.getNetworkCapabilities", network);
        return new NetworkCapabilities(Calls.setting("network", "wifi"));
    }
}
