package android.net;

import karvo.standin.Calls;

/** Reports the stand-in's "network" setting: none, wifi, cellular, ethernet or no-internet. */
public final class NetworkCapabilities {
    public static final int TRANSPORT_CELLULAR = 0;
    public static final int TRANSPORT_WIFI = 1;
    public static final int TRANSPORT_ETHERNET = 3;
    public static final int NET_CAPABILITY_INTERNET = 12;

    private final String kind;

    NetworkCapabilities(String kind) {
        this.kind = kind;
    }

    public boolean hasTransport(int transport) {
        Calls.record("android.net.NetworkCapabilities.hasTransport", transport);
        switch (transport) {
            case TRANSPORT_CELLULAR: return kind.equals("cellular");
            case TRANSPORT_WIFI: return kind.equals("wifi");
            case TRANSPORT_ETHERNET: return kind.equals("ethernet");
            default: return false;
        }
    }

    public boolean hasCapability(int capability) {
        Calls.record("android.net.NetworkCapabilities.hasCapability", capability);
        return capability == NET_CAPABILITY_INTERNET && !kind.equals("no-internet");
    }
}
