/*
 * Runs a line-based command protocol over the engine: one line of text in, one line of JSON out.
 * Run reads a line, Execute splits it into words, finds the command by the first and hands it the
 * others, and Answer::ToLine writes the outcome. The built-in commands are registered by the
 * constructor and share the engine, the command table and the `quit` flag. Those that queue input,
 * such as key and touch, step no frame themselves, so a caller follows them with frames or wait;
 * swipe and load step their own.
 */
#include "engine/driver/Driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <utility>

#include "engine/core/AccessJson.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

namespace engine {

namespace {
// Execute and ReadLine both measure against this, and Execute's message spells the number out, so
// the two change together.
constexpr size_t MaxLineLength = 1 << 16;
// Bounds the argument of frames, and also the loops of wait and swipe, which would otherwise not
// end if the engine's time stood still.
constexpr long long MaxFrames = 1'000'000;

// A string as JSON, exactly as the answer's writer gives it: broken UTF-8 replaced.
void AppendJsonString(std::string& out, const std::string& text) {
    // Printable ASCII without quotes or backslashes needs no escaping and is copied as it is; one
    // other byte sends the whole text through the JSON writer.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f && c != '"' && c != '\\';
    });
    if (!plain) {
        out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// An object and its children written as JSON in place, with the keys in the order a JSON object
// of them would have: one pass and no tree of values, the whole scene being a few hundred objects.
void AppendObjectTree(std::string& out, const GameObject& o) {
    out += o.ActiveSelf() ? "{\"active\":true,\"children\":[" : "{\"active\":false,\"children\":[";
    bool first = true;
    for (auto& child : o.Children()) {
        // exchange gives the old value, so the comma is left out before the first child only.
        if (!std::exchange(first, false)) out += ',';
        AppendObjectTree(out, *child);
    }
    out += "],\"components\":[";
    first = true;
    for (auto& c : o.Components()) {
        if (!std::exchange(first, false)) out += ',';
        AppendJsonString(out, c->TypeName());
    }
    out += "],\"name\":";
    AppendJsonString(out, o.Name);
    out += '}';
}

// Puts words back together with single spaces, so runs of spaces outside quotes shrink to one.
// With `from` at or past the end the result is empty, which is how `call` sees a missing argument.
std::string Join(const Driver::Args& args, size_t from) {
    std::string out;
    for (size_t i = from; i < args.size(); ++i) out += (i > from ? " " : "") + args[i];
    return out;
}
}  // namespace

std::string Answer::ToLine() const {
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    // Texts from scenes or files may hold broken UTF-8; the answer must still be one valid line.
    auto dump = [](const nlohmann::json& value) { return value.dump(-1, ' ', false, replace); };
    // "ok" comes first so that a reader of the raw line sees the outcome at once, then the data's
    // keys in their order. Written piece by piece: the data may be the whole scene, and a copy of
    // it in an ordered object only to put "ok" first took as long as writing it.
    if (ok && (!data.is_object() || data.contains("ok"))) {
        nlohmann::ordered_json j;
        j["ok"] = ok;
        for (auto& [k, v] : data.items()) j[k] = v;
        std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        // `j` holds at least "ok", so a comma is right in front of the closing brace: {"ok":true}
        // becomes {"ok":true,"objects":[...]}. `written` must therefore be finished JSON members
        // without a comma at either end.
        if (!written.empty()) line.insert(line.size() - 1, "," + written);
        return line;
    }
    // A failure carries its error alone; whatever is in `data` or `written` is left out.
    std::string line = ok ? "{\"ok\":true" : "{\"ok\":false,\"error\":" + dump(error);
    if (ok) {
        for (auto& [k, v] : data.items()) {
            line += ',';
            line += dump(k);
            line += ':';
            line += dump(v);
        }
        if (!written.empty()) {
            line += ',';
            line += written;
        }
    }
    line += '}';
    return line;
}

// Splits at spaces, tabs and carriage returns, so a line ending in CR LF works too. A quote counts
// only at the start of a word, and a backslash only inside quotes, where it takes the next
// character literally: text "Main Panel/Title" gives two words, and "" gives one empty word. On
// failure `words` may already hold the words before the open quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    // The word ends right at the closing quote, so "a"b gives the two words a and
                    // b.
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) c = line[i++];
                word += c;
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// Both bounds are included, and `out` is left untouched on failure. The whole text must be the
// number: "5s", " 5" and "+5" are refused. Callers choose bounds that make their later casts to
// narrower types exact.
bool Driver::ParseInt(std::string_view text, long long low, long long high, long long& out) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    out = v;
    return true;
}

bool Driver::ParseNumber(std::string_view text, double low, double high, double& out) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A NaN is neither below `low` nor above `high`, so the range check alone would let it
    // through.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < low || v > high) return false;
    out = v;
    return true;
}

Driver::Driver(Engine& e) : engine(e) {
    AddEngineCommands();
}

void Driver::AddCommand(std::string name, std::string usage, Command command) {
    // A name already in the table gets the new usage and command in place of the old ones.
    commands[std::move(name)] = {std::move(usage), std::move(command)};
}

Answer Driver::FrameAnswer() const {
    return Answer::Ok({{"frame", engine.FrameCount()}, {"time", engine.Time()}});
}

// Every refusal here, and every std::exception a command throws, comes back as a failed Answer, so
// one bad line doesn't end the session. The length is checked before any splitting; an overlong
// line from ReadLine arrives cut to 65537 bytes, just enough to be refused here.
Answer Driver::Execute(std::string_view line) {
    if (line.size() > MaxLineLength) return Answer::Fail("command line longer than 65536 bytes");
    Args words;
    std::string error;
    if (!SplitWords(line, words, error)) return Answer::Fail(error);
    if (words.empty()) return Answer::Fail("empty command");
    auto it = commands.find(words[0]);
    if (it == commands.end()) return Answer::Fail("unknown command '" + words[0] + "'");
    // Commands get their arguments without the command name, so a[0] is the first argument.
    Args args(words.begin() + 1, words.end());
    try {
        return it->second.command(*this, args);
    } catch (const std::exception& e) {
        return Answer::Fail(words[0] + " failed: " + e.what());
    }
}

namespace {
// One line of at most MaxLineLength bytes; false at the end of input. A longer line is answered as
// soon as it passes the limit, and the rest of it is skipped unread into memory.
bool ReadLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    std::streambuf* source = in.rdbuf();
    for (;;) {
        const int c = source->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // Reading from the stream buffer directly leaves the stream's state alone, so the end
            // is marked by hand. A last line without a newline is still returned; the next call
            // finds nothing and returns false.
            in.setstate(std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n') return true;
        line.push_back(static_cast<char>(c));
        // A line of exactly 65536 bytes passes. The next byte sets `tooLong` and is kept, so that
        // Execute sees a length over its limit.
        if (line.size() > MaxLineLength) {
            tooLong = true;
            return true;
        }
    }
}

// Takes the newline as well, so the next ReadLine starts on a fresh line.
void SkipLine(std::istream& in) {
    std::streambuf* source = in.rdbuf();
    for (int c = source->sbumpc(); c != std::char_traits<char>::eof() && c != '\n'; c = source->sbumpc()) {
    }
}
}  // namespace

// Each line gets exactly one answer, an empty line included, flushed at once for a program that
// waits for it before sending more. `quit` is looked at before the next read, so the quit
// command's own answer still goes out.
int Driver::Run(std::istream& in, std::ostream& out) {
    std::string line;
    bool tooLong = false;
    while (!quit && ReadLine(in, line, tooLong)) {
        out << Execute(line).ToLine() << '\n';
        out.flush();
        // Skipping comes after the answer: the rest of an endless line may never arrive, and the
        // sender would wait in vain.
        if (tooLong) SkipLine(in);
    }
    return 0;
}

namespace {
// The label drawn as the frame draws it (its visual scale left out), then measured by the backend.
bool DrawnTextSize(Engine& e, const Label& label, float& size, bool& fits) {
    DrawList list;
    const float ppp = e.GetBackend().PixelsPerPoint();
    DrawContext context{list, e.ScreenRect(label.gameObject()), 1, e.ReferenceScale(), Engine::ReadableTextPoints * ppp,
                        e.TextLanguage()};
    label.AppendDrawing(context);
    // Only the first text the label draws is measured. False when it draws none or the backend
    // can't measure it; `size` and `fits` mean nothing then.
    for (const auto& command : list.commands)
        if (const auto* t = std::get_if<DrawText>(&command)) {
            if (!e.GetBackend().MeasureText(*t, size, fits)) return false;
            // From pixels to points: 32 pixels at 2 pixels per point are 16. A scale of zero or
            // less counts as 1.
            size /= ppp > 0 ? ppp : 1;
            return true;
        }
    return false;
}

// `fail` is filled only when the result is null, and the caller then returns it as its answer.
GameObject* NeedObject(Engine& e, const std::string& path, Answer& fail) {
    GameObject* o = e.FindPath(path);
    if (!o) fail = Answer::Fail("no object at path '" + path + "'");
    return o;
}

}  // namespace

void Driver::AddEngineCommands() {
    AddCommand("frames", "frames N", [](Driver& d, const Args& a) {
        long long n = 0;
        if (a.size() != 1 || !ParseInt(a[0], 0, MaxFrames, n)) return Answer::Fail("usage: frames N (0 to 1000000)");
        // A quit request ends the run early, so the frame number in the answer can be lower than
        // asked for. With N = 0 nothing is stepped and the answer just tells the current frame and
        // time.
        for (long long i = 0; i < n && !d.engine.QuitRequested(); ++i) d.Frame();
        return d.FrameAnswer();
    });
    AddCommand("wait", "wait SECONDS", [](Driver& d, const Args& a) {
        double s = 0;
        if (a.size() != 1 || !ParseNumber(a[0], 0, 3600, s)) return Answer::Fail("usage: wait SECONDS (0 to 3600)");
        const double until = d.engine.Time() + s;
        // The tolerance keeps rounding from costing an extra frame: ten steps of 0.1 add up to
        // 0.9999999999999999, which counts as 1. Since whole frames are run, the wait can end a
        // little past `until`.
        for (long long i = 0; d.engine.Time() < until - 1e-9 && i < MaxFrames && !d.engine.QuitRequested(); ++i)
            d.Frame();
        return d.FrameAnswer();
    });
    AddCommand("key", "key NAME...", [](Driver& d, const Args& a) {
        if (a.empty()) return Answer::Fail("usage: key NAME... (right left up down escape enter space tab shift+tab)");
        // All names are read before the first key is queued, so an unknown name leaves nothing
        // queued.
        std::vector<Key> keys;
        for (auto& name : a) {
            Key k;
            if (!KeyFromName(name, k)) return Answer::Fail("unknown key '" + name + "' (right left up down escape enter space tab shift+tab)");
            keys.push_back(k);
        }
        for (auto k : keys) d.engine.QueueKey(k);
        return Answer::Ok();
    });
    AddCommand("touch", "touch PHASE X Y", [](Driver& d, const Args& a) {
        TouchPhase phase;
        double x = 0, y = 0;
        if (a.size() != 3 || !TouchPhaseFromName(a[0], phase) || !ParseNumber(a[1], -1e6, 1e6, x) ||
            !ParseNumber(a[2], -1e6, 1e6, y))
            return Answer::Fail("usage: touch began|moved|stationary|ended|cancelled X Y");
        d.engine.QueueTouch({0, phase, {static_cast<float>(x), static_cast<float>(y)}});
        return Answer::Ok();
    });
    AddCommand("swipe", "swipe X0 Y0 X1 Y1 SECONDS", [](Driver& d, const Args& a) {
        double v[5];
        bool good = a.size() == 5;
        // The first four values are coordinates within a million either way, the fifth is the
        // duration, 0 to 60 seconds. The loop stops at the first bad value, and `v` is used only
        // when all five were read.
        for (size_t i = 0; good && i < 5; ++i) good = ParseNumber(a[i], i == 4 ? 0 : -1e6, i == 4 ? 60 : 1e6, v[i]);
        if (!good) return Answer::Fail("usage: swipe X0 Y0 X1 Y1 SECONDS");
        // The point at share `u` of the way, 0 being the start and 1 the end.
        auto at = [&](double u) {
            return Vec2{static_cast<float>(v[0] + (v[2] - v[0]) * u), static_cast<float>(v[1] + (v[3] - v[1]) * u)};
        };
        // The frame that takes the end comes exactly SECONDS after the one that took the start:
        // whole frames while more than one is left, then a step cut to what remains.
        d.engine.QueueTouch({0, TouchPhase::Began, at(0)});
        d.Frame();
        // The clock starts after the frame that took the Began touch, so that frame's own length
        // isn't part of the duration.
        const double began = d.engine.Time(), end = began + v[4];
        // With 0.05 seconds and frames of 0.02: 0.05 is left, so a move to 0.4 of the way; 0.03 is
        // left, so a move to 0.8; then 0.01 is left, the loop ends and the last frame gets 0.01. A
        // duration of 0 never enters the loop, so the division by v[4] below isn't reached.
        for (long long i = 0; i < MaxFrames && end - d.engine.Time() > d.engine.DeltaTime() + 1e-9; ++i) {
            const double next = d.engine.Time() + d.engine.DeltaTime();
            // The point is where the finger should be at the end of the coming frame, not at its
            // start.
            d.engine.QueueTouch({0, TouchPhase::Moved, at(std::min(1.0, (next - began) / v[4]))});
            d.Frame(end - d.engine.Time());
        }
        d.engine.QueueTouch({0, TouchPhase::Ended, at(1)});
        // Time may have come out a rounding error past `end`; the step must not be negative.
        d.Frame(std::max(0.0, end - d.engine.Time()));
        return d.FrameAnswer();
    });
    AddCommand("click", "click PATH", [](Driver& d, const Args& a) {
        if (a.size() != 1) return Answer::Fail("usage: click PATH");
        Answer fail;
        GameObject* o = NeedObject(d.engine, a[0], fail);
        if (!o) return fail;
        // `found` and `done` keep two failures apart: no control on the object, or a control that
        // refused the press. When an object has several, a button goes before a toggle and a
        // toggle before a drop-down.
        bool done = false, found = false;
        if (auto* b = o->GetComponent<Button>()) found = true, done = b->Click();
        else if (auto* t = o->GetComponent<Toggle>()) found = true, done = t->Press();
        else if (auto* dd = o->GetComponent<Dropdown>()) found = true, done = dd->Press();
        if (!found) return Answer::Fail("object '" + a[0] + "' has no button, toggle or drop-down");
        if (!done) return Answer::Fail("control '" + a[0] + "' is not active or not interactable");
        return Answer::Ok();
    });
    AddCommand("toggle", "toggle PATH on|off", [](Driver& d, const Args& a) {
        if (a.size() != 2 || (a[1] != "on" && a[1] != "off")) return Answer::Fail("usage: toggle PATH on|off");
        Answer fail;
        GameObject* o = NeedObject(d.engine, a[0], fail);
        if (!o) return fail;
        auto* t = o->GetComponent<Toggle>();
        if (!t) return Answer::Fail("object '" + a[0] + "' has no toggle");
        // SetIsOn is called directly instead of through Press, so whether the control can be used
        // is checked here first.
        if (!t->interactable || !t->IsActiveAndEnabled())
            return Answer::Fail("toggle '" + a[0] + "' is not active or not interactable");
        t->SetIsOn(a[1] == "on");
        // The state is read back from the toggle, not repeated from the argument.
        return Answer::Ok({{"isOn", t->IsOn()}});
    });
    AddCommand("select", "select PATH INDEX", [](Driver& d, const Args& a) {
        long long index = 0;
        if (a.size() != 2 || !ParseInt(a[1], 0, 1 << 20, index)) return Answer::Fail("usage: select PATH INDEX");
        Answer fail;
        GameObject* o = NeedObject(d.engine, a[0], fail);
        if (!o) return fail;
        auto* dd = o->GetComponent<Dropdown>();
        if (!dd) return Answer::Fail("object '" + a[0] + "' has no drop-down");
        if (!dd->interactable || !dd->IsActiveAndEnabled())
            return Answer::Fail("drop-down '" + a[0] + "' is not active or not interactable");
        // Indices start at 0: three options accept 0 to 2. The bound given to ParseInt already
        // makes the cast to int below exact.
        if (index >= static_cast<long long>(dd->options.size()))
            return Answer::Fail("drop-down '" + a[0] + "' has " + std::to_string(dd->options.size()) + " options");
        // A list that was open is closed, as the choice has been made without it.
        dd->expanded = false;
        dd->SetValue(static_cast<int>(index));
        return Answer::Ok({{"value", dd->Value()}});
    });
    AddCommand("call", "call Type.Handler [ARG]", [](Driver& d, const Args& a) {
        if (a.empty()) return Answer::Fail("usage: call Type.Handler [ARG]");
        auto dot = a[0].find('.');
        if (dot == std::string::npos) return Answer::Fail("usage: call Type.Handler [ARG]");
        // Split at the first dot: GameManager.PauseGame gives the type GameManager and the handler
        // PauseGame.
        auto typeName = a[0].substr(0, dot), handlerName = a[0].substr(dot + 1);
        const TypeInfo* type = d.engine.Registry().Find(typeName);
        if (!type) return Answer::Fail("unknown component type '" + typeName + "'");
        const HandlerInfo* handler = type->FindHandler(handlerName);
        if (!handler) return Answer::Fail(typeName + " has no handler '" + handlerName + "'");
        // The type and handler are looked up first, so a misspelt name gets a different error from
        // a type that merely has no active component in the scene.
        Component* c = d.engine.FindComponentByTypeName(typeName);
        if (!c) return Answer::Fail("no active " + typeName + " in the scene");
        HandlerArg arg;
        // The remaining words form one argument, so a string with spaces needs no quotes. A
        // handler without an argument accepts only empty text here.
        const std::string text = Join(a, 1);
        if (!ArgFromText(handler->arg, text, arg))
            return Answer::Fail(a[0] + " takes " + ArgKindName(handler->arg) + ", got '" + text + "'");
        // The exception is noted and then thrown on: Guard still gets to deal with it, and the
        // answer can report that it happened.
        bool threw = false;
        d.engine.Guard(*c, handlerName.c_str(), [&] {
            try {
                handler->call(*c, arg);
            } catch (...) {
                threw = true;
                throw;
            }
        });
        if (threw) return Answer::Fail(a[0] + " threw; see the log");
        return Answer::Ok();
    });
    AddCommand("text", "text PATH", [](Driver& d, const Args& a) {
        if (a.size() != 1) return Answer::Fail("usage: text PATH");
        Answer fail;
        GameObject* o = NeedObject(d.engine, a[0], fail);
        if (!o) return fail;
        Label* l = o->GetComponent<Label>();
        // A label on the object itself wins over one below it, so the path of a button also finds
        // the button's caption.
        if (!l) l = o->GetComponentInChildren<Label>(true);
        if (!l) return Answer::Fail("object '" + a[0] + "' has no label");
        nlohmann::json answer{{"text", l->text}};
        // Where the backend measures text: the size it is drawn at, in points, and whether it fits whole.
        float size = 0;
        bool fits = true;
        // Without a measurement the answer has the text alone; that isn't a failure.
        if (DrawnTextSize(d.engine, *l, size, fits)) {
            answer["size"] = size;
            answer["fits"] = fits;
        }
        return Answer::Ok(answer);
    });
    AddCommand("active", "active PATH", [](Driver& d, const Args& a) {
        if (a.size() != 1) return Answer::Fail("usage: active PATH");
        Answer fail;
        GameObject* o = NeedObject(d.engine, a[0], fail);
        if (!o) return fail;
        // This asks about the object within its hierarchy, while the "active" printed by `objects`
        // is the object's own flag.
        return Answer::Ok({{"active", o->ActiveInHierarchy()}});
    });
    AddCommand("rect", "rect PATH", [](Driver& d, const Args& a) {
        if (a.size() != 1) return Answer::Fail("usage: rect PATH");
        Answer fail;
        GameObject* o = NeedObject(d.engine, a[0], fail);
        if (!o) return fail;
        // In the units a player's pointer reports: window pixels, CSS pixels in a page.
        const Rect r = d.engine.ScreenRect(*o);
        // A rectangle 200 pixels wide at 2 pixels per point is answered as 100.
        const float k = d.engine.GetBackend().PixelsPerPoint();
        return Answer::Ok({{"x", r.x / k}, {"y", r.y / k}, {"w", r.width / k}, {"h", r.height / k}});
    });
    AddCommand("focus", "focus", [](Driver& d, const Args& a) {
        if (!a.empty()) return Answer::Fail("usage: focus");
        const Component* c = d.engine.Focused();
        // Having nothing focused is a success with an empty path and no rectangle.
        if (!c) return Answer::Ok({{"path", ""}});
        const Rect r = d.engine.ScreenRect(c->gameObject());
        const float k = d.engine.GetBackend().PixelsPerPoint();
        return Answer::Ok({{"path", c->gameObject().Path()}, {"x", r.x / k}, {"y", r.y / k}, {"w", r.width / k}, {"h", r.height / k}});
    });
    AddCommand("access", "access", [](Driver& d, const Args& a) {
        if (!a.empty()) return Answer::Fail("usage: access");
        const AccessTree tree = d.engine.AccessibilitySnapshot();
        return Answer::Ok({{"language", tree.language},
                           {"nodes", AccessNodesJson(tree, d.engine.GetBackend().PixelsPerPoint())},
                           {"announced", d.engine.TakeAnnouncements()}});
    });
    AddCommand("activate", "activate ID", [](Driver& d, const Args& a) {
        if (a.size() != 1) return Answer::Fail("usage: activate ID");
        // The ID is that of a node, as `access` lists them, not an object's path.
        if (!d.engine.ActivateAccessible(a[0])) return Answer::Fail("no node '" + a[0] + "' on screen now (see access)");
        return Answer::Ok();
    });
    AddCommand("objects", "objects [PATH]", [](Driver& d, const Args& a) {
        if (a.size() > 1) return Answer::Fail("usage: objects [PATH]");
        Answer answer;
        // The tree goes into `written` as finished text and skips building JSON values. The answer
        // is an array even for a single PATH, so a reader handles both forms alike.
        answer.written = "\"objects\":[";
        if (a.empty()) {
            bool first = true;
            for (auto* root : d.engine.Roots()) {
                if (!std::exchange(first, false)) answer.written += ',';
                AppendObjectTree(answer.written, *root);
            }
        } else {
            // The error goes into an Answer of its own, which leaves the half-written array
            // behind.
            Answer fail;
            GameObject* o = NeedObject(d.engine, a[0], fail);
            if (!o) return fail;
            AppendObjectTree(answer.written, *o);
        }
        answer.written += ']';
        return answer;
    });
    AddCommand("pref", "pref KEY", [](Driver& d, const Args& a) {
        if (a.size() != 1) return Answer::Fail("usage: pref KEY");
        auto v = d.engine.Prefs().Get(a[0]);
        // A key that isn't stored is answered with null and counts as a success; visit turns
        // whichever type is stored into its JSON form.
        nlohmann::json value = nullptr;
        if (v) std::visit([&](const auto& x) { value = x; }, *v);
        return Answer::Ok({{"value", value}});
    });
    AddCommand("setpref", "setpref KEY int|string|float VALUE", [](Driver& d, const Args& a) {
        // The value may be several words, joined again below. An empty string has to be written as
        // "", since a missing word fails here.
        if (a.size() < 3) return Answer::Fail("usage: setpref KEY int|string|float VALUE");
        const std::string value = Join(a, 2);
        if (a[1] == "int") {
            long long n = 0;
            // The bounds are those of the 32-bit type, so the cast below loses nothing.
            if (!ParseInt(value, INT32_MIN, INT32_MAX, n)) return Answer::Fail("'" + value + "' is not a 32-bit integer");
            d.engine.Prefs().SetInt(a[0], static_cast<std::int32_t>(n));
        } else if (a[1] == "float") {
            double f = 0;
            // The bounds lie just inside the range of a float, so the cast can't overflow to
            // infinity.
            if (!ParseNumber(value, -3.4e38, 3.4e38, f)) return Answer::Fail("'" + value + "' is not a number");
            d.engine.Prefs().SetFloat(a[0], static_cast<float>(f));
        } else if (a[1] == "string") {
            d.engine.Prefs().SetString(a[0], value);
        } else {
            return Answer::Fail("type must be int, string or float, got '" + a[1] + "'");
        }
        return Answer::Ok();
    });
    AddCommand("sounds", "sounds", [](Driver& d, const Args&) {
        nlohmann::json events = nlohmann::json::array();
        // Each event is an object with a single key, such as {"play":"click"}, in the order the
        // engine gives them.
        for (auto& e : d.engine.TakeSoundEvents()) events.push_back({{e.play ? "play" : "stop", e.clip}});
        return Answer::Ok({{"events", events}});
    });
    AddCommand("log", "log", [](Driver& d, const Args&) {
        nlohmann::json lines = nlohmann::json::array();
        for (auto& l : d.engine.GetLog().TakeLines())
            lines.push_back({{"level", l.level == LogLevel::Error ? "error" : "info"}, {"text", l.text}});
        return Answer::Ok({{"lines", lines}});
    });
    AddCommand("scene", "scene", [](Driver& d, const Args&) {
        return Answer::Ok({{"name", d.engine.ActiveSceneName()}, {"index", d.engine.ActiveSceneIndex()}});
    });
    AddCommand("load", "load NAME|NUMBER", [](Driver& d, const Args& a) {
        if (a.size() != 1) return Answer::Fail("usage: load NAME|NUMBER");
        long long index = 0;
        // Text that is a number from 0 to 1048576 is taken as an index, even if a scene has that
        // name; anything else, "-1" included, is looked up as a name.
        const bool byIndex = ParseInt(a[0], 0, 1 << 20, index);
        if (byIndex) d.engine.LoadScene(static_cast<int>(index));
        else d.engine.LoadScene(a[0]);
        // LoadScene leaves a load pending only for a scene it accepts, so this must be asked
        // before the frame that carries the load out.
        if (!d.engine.SceneLoadPending()) return Answer::Fail("scene '" + a[0] + "' is not in the build list");
        d.Frame();
        // A scene that can't be built leaves the current one running.
        const std::string wanted = a[0].ends_with(".json") ? std::filesystem::path(a[0]).stem().string() : a[0];
        if (byIndex ? d.engine.ActiveSceneIndex() != index : d.engine.ActiveSceneName() != wanted)
            return Answer::Fail("scene '" + a[0] + "' could not be loaded; see the log");
        return Answer::Ok({{"name", d.engine.ActiveSceneName()}, {"index", d.engine.ActiveSceneIndex()}});
    });
    AddCommand("seed", "seed N", [](Driver& d, const Args& a) {
        long long n = 0;
        // Negative seeds are refused, so the cast to unsigned keeps the number as typed.
        if (a.size() != 1 || !ParseInt(a[0], 0, INT64_MAX, n)) return Answer::Fail("usage: seed N (0 or more)");
        d.engine.GetRandom().Seed(static_cast<std::uint64_t>(n));
        return Answer::Ok();
    });
    AddCommand("screenshot", "screenshot FILE", [](Driver& d, const Args& a) {
        if (a.size() != 1) return Answer::Fail("usage: screenshot FILE");
        std::string error;
        if (!d.engine.CaptureScreen(a[0], error)) return Answer::Fail("screenshot failed: " + error);
        return Answer::Ok({{"file", a[0]}});
    });
    AddCommand("help", "help", [](Driver& d, const Args&) {
        nlohmann::json list = nlohmann::json::array();
        // The table is read when help is called, so commands added later through AddCommand are
        // listed too.
        for (auto& [name, entry] : d.commands) list.push_back(entry.usage);
        return Answer::Ok({{"commands", list}});
    });
    AddCommand("quit", "quit", [](Driver& d, const Args&) {
        // Only sets the flag; Run writes this answer first and then leaves its loop.
        d.quit = true;
        return Answer::Ok();
    });
}

}  // namespace engine
