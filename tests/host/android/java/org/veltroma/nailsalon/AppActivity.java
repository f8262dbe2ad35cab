package org.veltroma.nailsalon;

import java.util.ArrayList;
import java.util.List;

// A stand-in for the app's activity: the five static host methods record their calls, and the
// three native methods are the game's callbacks.
public class AppActivity {
    public static int bannerLoads;
    public static int fullAdRequests;
    public static boolean fullAdAnswer;
    public static int exitPops;
    public static int loadingBars;
    public static boolean throwOnLoadingBar;
    public static List<String> sharedPaths = new ArrayList<>();

    public static void BannerLoad() { bannerLoads++; }

    public static boolean showApplovinFullAd() {
        fullAdRequests++;
        return fullAdAnswer;
    }

    public static void showExitPop() { exitPops++; }

    public static void showLoadingBar() {
        loadingBars++;
        if (throwOnLoadingBar) throw new IllegalStateException("no window");
    }

    public static void sharePhoto(String path) { sharedPaths.add(path); }

    public static native void saveShareCallback();
    public static native void resetviewscale();
    public static native void resetviewscale1();

    // The activity loads the game's library, so the natives bind to it.
    public static void loadLibrary(String path) { System.load(path); }

    // The host's callbacks from a thread of its own, `rounds` times each in turn; waits for it.
    public static void callBackFromThread(final int rounds) throws InterruptedException {
        Thread t = new Thread(() -> {
            for (int i = 0; i < rounds; i++) {
                saveShareCallback();
                resetviewscale();
                resetviewscale1();
            }
        }, "host-callbacks");
        t.start();
        t.join();
    }

    public static String last() { return sharedPaths.isEmpty() ? null : sharedPaths.get(sharedPaths.size() - 1); }
}
