package karvo.standin;

import android.app.Activity;
import com.karvo.game2048.GameServicesClient;

/**
 * Game services that record each request and answer it later on the user-interface thread, with
 * the "gamesAnswer" setting ("true" or "false"); "signedIn" says whether a player is signed in.
 */
public final class RecordingGameServices implements GameServicesClient {
    private static void answerLater(final Answer answer) {
        final boolean ok = Boolean.parseBoolean(Calls.setting("gamesAnswer", "true"));
        Calls.postToUi(() -> answer.done(ok));
    }

    @Override
    public void initialize(Activity activity, boolean requestEmail, boolean requestServerAuthCode) {
        Calls.record("games.initialize", activity, requestEmail, requestServerAuthCode);
    }

    @Override
    public void activate(Activity activity) {
        Calls.record("games.activate", activity);
    }

    @Override
    public void signIn(Activity activity, Answer answer) {
        Calls.record("games.signIn", activity);
        answerLater(answer);
    }

    @Override
    public boolean isSignedIn() {
        Calls.record("games.isSignedIn");
        return Boolean.parseBoolean(Calls.setting("signedIn", "false"));
    }

    @Override
    public void submitScore(Activity activity, String leaderboardId, long score, Answer answer) {
        Calls.record("games.submitScore", activity, leaderboardId, score);
        answerLater(answer);
    }

    @Override
    public void reportProgress(Activity activity, String achievementId, double percent, Answer answer) {
        Calls.record("games.reportProgress", activity, achievementId, percent);
        answerLater(answer);
    }

    @Override
    public void showLeaderboards(Activity activity) {
        Calls.record("games.showLeaderboards", activity);
    }

    @Override
    public void showAchievements(Activity activity) {
        Calls.record("games.showAchievements", activity);
    }
}
