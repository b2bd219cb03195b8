package karvo.standin;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

/** The static methods a compiled class declares, as JNI looks them up: "name (descriptor)", natives marked. */
public final class Signatures {
    private Signatures() {}

    public static String[] staticMethods(String className) throws ClassNotFoundException {
        List<String> out = new ArrayList<>();
        for (Method m : Class.forName(className).getDeclaredMethods()) {
            if (!Modifier.isStatic(m.getModifiers()) || m.isSynthetic()) continue;
            StringBuilder d = new StringBuilder("(");
            for (Class<?> p : m.getParameterTypes()) d.append(descriptor(p));
            d.append(')').append(descriptor(m.getReturnType()));
            out.add((Modifier.isNative(m.getModifiers()) ? "native " : "") + m.getName() + " " + d);
        }
        return out.toArray(new String[0]);
    }

    private static String descriptor(Class<?> c) {
        if (c.isArray()) return c.getName().replace('.', '/');
        if (c == void.class) return "V";
        if (c == boolean.class) return "Z";
        if (c == byte.class) return "B";
        if (c == char.class) return "C";
        if (c == short.class) return "S";
        if (c == int.class) return "I";
        if (c == long.class) return "J";
        if (c == float.class) return "F";
        if (c == double.class) return "D";
        return "L" + c.getName().replace('.', '/') + ";";
    }
}
