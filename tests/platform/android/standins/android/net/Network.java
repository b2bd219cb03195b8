package android.net;

public final class Network {
    @Override
    public String toString() {
        return "Network";
    }
}
