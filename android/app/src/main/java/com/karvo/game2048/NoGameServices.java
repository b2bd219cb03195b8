package com.karvo.game2048;

import android.app.Activity;

/** The game services of a build without the services library: nobody is ever signed in. */
final class NoGameServices implements GameServicesClient {
    @Override
    public void initialize(Activity activity, boolean requestEmail, boolean requestServerAuthCode) {}

    @Override
    public void activate(Activity activity) {}

    @Override
    public void signIn(Activity activity, Answer answer) {
        answer.done(false);
    }

    @Override
    public boolean isSignedIn() {
        return false;
    }

    @Override
    public void submitScore(Activity activity, String leaderboardId, long score, Answer answer) {
        answer.done(false);
    }

    @Override
    public void reportProgress(Activity activity, String achievementId, double percent, Answer answer) {
        answer.done(false);
    }

    @Override
    public void showLeaderboards(Activity activity) {}

    @Override
    public void showAchievements(Activity activity) {}
}
