package android.content;

import android.net.Uri;
import android.os.Parcelable;
import java.util.LinkedHashMap;
import java.util.Map;
import karvo.standin.Calls;

public class Intent {
    public static final String ACTION_SEND = "android.intent.action.SEND";
    public static final String ACTION_VIEW = "android.intent.action.VIEW";
    public static final String ACTION_CHOOSER = "android.intent.action.CHOOSER";
    public static final String EXTRA_SUBJECT = "android.intent.extra.SUBJECT";
    public static final String EXTRA_TEXT = "android.intent.extra.TEXT";
    public static final String EXTRA_STREAM = "android.intent.extra.STREAM";
    public static final String EXTRA_INTENT = "android.intent.extra.INTENT";
    public static final String EXTRA_TITLE = "android.intent.extra.TITLE";
    public static final String EXTRA_CHOSEN_COMPONENT = "android.intent.extra.CHOSEN_COMPONENT";
    public static final String EXTRA_CHOSEN_COMPONENT_INTENT_SENDER = "android.intent.extra.CHOSEN_COMPONENT_INTENT_SENDER";
    public static final int FLAG_GRANT_READ_URI_PERMISSION = 0x00000001;

    private String action;
    private Uri data;
    private String type;
    private int flags;
    public Class<?> component;
    private final Map<String, Object> extras = new LinkedHashMap<>();

    public Intent() {
        Calls.record("android.content.Intent.<init>");
    }

    public Intent(String action) {
        Calls.record("android.content.Intent.<init>", action);
        this.action = action;
    }

    public Intent(String action, Uri data) {
        Calls.record("android.content.Intent.<init>", action, data);
        this.action = action;
        this.data = data;
    }

    public Intent(Context context, Class<?> cls) {
        Calls.record("android.content.Intent.<init>", context, cls);
        this.component = cls;
    }

    public static Intent createChooser(Intent target, CharSequence title, IntentSender sender) {
        Calls.record("android.content.Intent.createChooser", target, title, sender == null ? null : "IntentSender");
        Intent chooser = new Intent(ACTION_CHOOSER);
        chooser.extras.put(EXTRA_INTENT, target);
        chooser.extras.put(EXTRA_TITLE, title);
        chooser.extras.put(EXTRA_CHOSEN_COMPONENT_INTENT_SENDER, sender);
        return chooser;
    }

    public Intent setAction(String action) {
        Calls.record("android.content.Intent.setAction", action);
        this.action = action;
        return this;
    }

    public Intent setType(String type) {
        Calls.record("android.content.Intent.setType", type);
        this.type = type;
        return this;
    }

    public Intent addFlags(int flags) {
        Calls.record("android.content.Intent.addFlags", flags);
        this.flags |= flags;
        return this;
    }

    public Intent putExtra(String name, String value) {
        Calls.record("android.content.Intent.putExtra", name, value);
        extras.put(name, value);
        return this;
    }

    public Intent putExtra(String name, int value) {
        Calls.record("android.content.Intent.putExtra", name, value);
        extras.put(name, value);
        return this;
    }

    public Intent putExtra(String name, Parcelable value) {
        Calls.record("android.content.Intent.putExtra", name, value);
        extras.put(name, value);
        return this;
    }

    public int getIntExtra(String name, int otherwise) {
        Object value = extras.get(name);
        return value instanceof Integer ? (Integer) value : otherwise;
    }

    @SuppressWarnings("unchecked")
    public <T extends Parcelable> T getParcelableExtra(String name) {
        return (T) extras.get(name);
    }

    public Object extra(String name) {
        return extras.get(name);
    }

    @Override
    public String toString() {
        StringBuilder s = new StringBuilder("Intent{");
        if (action != null) s.append("act=").append(action);
        if (data != null) s.append(" dat=").append(data);
        if (type != null) s.append(" typ=").append(type);
        if (flags != 0) s.append(" flg=0x").append(Integer.toHexString(flags));
        if (component != null) s.append(" cmp=").append(component.getSimpleName());
        if (!extras.isEmpty()) s.append(" extras=").append(extras.keySet());
        return s.append('}').toString();
    }
}
