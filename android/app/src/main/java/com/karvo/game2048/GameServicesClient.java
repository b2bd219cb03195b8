package com.karvo.game2048;

import android.app.Activity;

/**
 * The platform's game services as the bridge uses them. A build with a game-services library
 * supplies a class named {@code com.karvo.game2048.PlayGameServicesClient} implementing this;
 * without one, {@link NoGameServices} answers every request as "not signed in".
 * Calls come from the game's thread; answers may come on any thread, once each.
 */
public interface GameServicesClient {
    interface Answer {
        void done(boolean ok);
    }

    /** Configures the client with the options the game asks for (it asks for none). */
    void initialize(Activity activity, boolean requestEmail, boolean requestServerAuthCode);

    /** Makes the client the game's active social platform. */
    void activate(Activity activity);

    void signIn(Activity activity, Answer answer);

    boolean isSignedIn();

    void submitScore(Activity activity, String leaderboardId, long score, Answer answer);

    void reportProgress(Activity activity, String achievementId, double percent, Answer answer);

    void showLeaderboards(Activity activity);

    void showAchievements(Activity activity);
}
