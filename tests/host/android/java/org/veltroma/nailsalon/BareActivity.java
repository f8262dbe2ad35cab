package org.veltroma.nailsalon;

// An activity that lacks every host method the game looks for: one is not static, one has another
// result type, one takes another argument, the others are not there at all.
public class BareActivity {
    public static int calls;

    public void BannerLoad() { calls++; }

    public static void showApplovinFullAd() { calls++; }

    public static void sharePhoto(int code) { calls++; }
}
