#include "platform/qt/automation/qt_automation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QXmlStreamReader>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace qw::platform::qt {
namespace {

// The bus and the JavaScript engine want an application object; a run
// without a window has none of its own.
bool EnsureApplication() {
    if (QCoreApplication::instance()) return false;
    static int argc = 1;
    static char name[] = "quillwin";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    return true;
}
bool g_ownApplication = false;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// ---- scripts -------------------------------------------------------------------

// Stops a procedure that runs past its time: the engine is interrupted from
// a timer of its own, the only other thread of the program, which does
// nothing but this.
class Watchdog {
public:
    Watchdog(QJSEngine& js, int seconds) {
        if (seconds <= 0) return;
        thread_ = std::thread([this, &js, seconds] {
            std::unique_lock lock(m_);
            if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                fired_ = true;
                js.setInterrupted(true);
            }
        });
    }
    ~Watchdog() { Stop(); }
    bool Stop() {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(m_);
                done_ = true;
            }
            cv_.notify_one();
            thread_.join();
        }
        return fired_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

class JsEngine final : public script::ScriptEngine {
public:
    bool Speaks(const std::string& language) const override {
        const QString l = Q(language).toLower();
        return l == "javascript" || l == "jscript" || l == "ecmascript" || l == "js";
    }

    bool Load(const std::string& code, std::vector<script::ScriptProcedure>& procedures,
              script::ScriptError& error) override {
        const QJSValue r = js_.evaluate(Q(code), QStringLiteral("script"), 1);
        if (r.isError()) {
            Fill(r, error);
            return false;
        }
        QJSValueIterator it(js_.globalObject());
        while (it.hasNext()) {
            it.next();
            if (it.value().isCallable())
                procedures.push_back({S(it.name()), it.value().property(QStringLiteral("length")).toInt()});
        }
        return true;
    }

    bool Call(const std::string& procedure, const std::vector<std::string>& arguments, int timeoutSeconds,
              std::optional<std::string>& result, script::ScriptError& error) override {
        QJSValue f = js_.globalObject().property(Q(procedure));
        if (!f.isCallable()) {
            error = {1, "no procedure " + procedure, 0, 0};
            return false;
        }
        QJSValueList args;
        for (const std::string& a : arguments) args << QJSValue(Q(a));
        Watchdog dog(js_, timeoutSeconds);
        const QJSValue r = f.call(args);
        const bool late = dog.Stop();
        js_.setInterrupted(false);
        if (late) {
            error = {2, "the script ran longer than " + std::to_string(timeoutSeconds) + " seconds", 0, 0};
            return false;
        }
        if (r.isError()) {
            Fill(r, error);
            return false;
        }
        if (!r.isUndefined() && !r.isNull()) result = S(r.toString());
        return true;
    }

private:
    static void Fill(const QJSValue& e, script::ScriptError& error) {
        error.number = int(e.errorType());
        error.description = S(e.property(QStringLiteral("message")).toString());
        if (error.description.empty()) error.description = S(e.toString());
        error.line = e.property(QStringLiteral("lineNumber")).toInt();
        error.column = e.property(QStringLiteral("columnNumber")).toInt();
    }
    QJSEngine js_;
};

// ---- the bus -----------------------------------------------------------------

// Only a bus that is there: with none, the library would start one of its own.
bool SessionBusExists() {
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    return run && *run && QFileInfo::exists(QString::fromLocal8Bit(run) + "/bus");
}

// An object of the program, without generated code: it answers its calls
// by member name.
class BusObject final : public QDBusVirtualObject {
public:
    using Handler = std::function<bool(const QDBusMessage&, const QDBusConnection&)>;
    BusObject(QString xml, Handler handler) : xml_(std::move(xml)), handler_(std::move(handler)) {}
    QString introspect(const QString&) const override { return xml_; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        // Only the user's own programs may drive this one: a bus may be
        // shared, and Execute runs any command, RUN included.
        if (!SameUser(m, c)) {
            c.send(m.createErrorReply(QDBusError::AccessDenied, "not the same user"));
            return true;
        }
        return handler_(m, c);
    }
    static bool SameUser(const QDBusMessage& m, const QDBusConnection& c) {
        if (!c.interface()) return false;
        const QDBusReply<uint> uid = c.interface()->serviceUid(m.service());
        return uid.isValid() && uid.value() == uint(::getuid());
    }

private:
    QString xml_;
    Handler handler_;
};

const char* kProgramXml =
    "<interface name=\"org.quillwin.QuillWin\">"
    "<method name=\"Execute\"><arg name=\"line\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"result\" type=\"u\" direction=\"out\"/><arg name=\"reply\" type=\"s\" direction=\"out\"/></method>"
    "<method name=\"ScreenRow\"><arg name=\"row\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>"
    "<property name=\"Version\" type=\"s\" access=\"read\"/>"
    "<property name=\"Title\" type=\"s\" access=\"readwrite\"/>"
    "<property name=\"Screen\" type=\"o\" access=\"read\"/>"
    "</interface>";
const char* kScreenXml =
    "<interface name=\"org.quillwin.QuillWin.Screen\">"
    "<method name=\"Row\"><arg name=\"row\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>"
    "</interface>";
const char* kConversationXml =
    "<interface name=\"org.quillwin.Dde\">"
    "<method name=\"Connect\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"accepted\" type=\"b\" direction=\"out\"/></method>"
    "<method name=\"Execute\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"command\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"Poke\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"item\" type=\"s\" direction=\"in\"/><arg name=\"data\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"Request\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"item\" type=\"s\" direction=\"in\"/><arg name=\"data\" type=\"s\" direction=\"out\"/></method>"
    "</interface>";

// A member of another program's object, as its introspection describes it.
struct Member {
    QString interface;
    QString inTypes;   // one type per argument
    QString type;      // a property's type
    bool writable = false;
    bool found = false;
};

Member Describe(const QDBusConnection& conn, const QString& service, const QString& object, const QString& name,
                bool property, int arguments) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, object, "org.freedesktop.DBus.Introspectable", "Introspect");
    QDBusMessage r = conn.call(m, QDBus::Block, 5000);
    Member out;
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return out;
    QXmlStreamReader xml(r.arguments().at(0).toString());
    QString iface;
    Member current;
    bool inMember = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == u"interface") {
                iface = a.value("name").toString();
            } else if (!property && xml.name() == u"method" && a.value("name") == name) {
                current = Member{iface, {}, {}, false, true};
                inMember = true;
            } else if (inMember && xml.name() == u"arg" && a.value("direction") != u"out") {
                current.inTypes += a.value("type").toString().left(1);
            } else if (property && xml.name() == u"property" && a.value("name") == name) {
                return Member{iface, {}, a.value("type").toString(), a.value("access").toString().contains("write"), true};
            }
        } else if (xml.isEndElement() && xml.name() == u"method" && inMember) {
            inMember = false;
            if (arguments < 0 || current.inTypes.size() == arguments) return current;
        }
    }
    return out;
}

// A text in the type a member wants.
bool ToType(const std::string& text, QChar type, QVariant& out) {
    bool ok = true;
    const QString t = Q(text);
    switch (type.toLatin1()) {
    case 's': out = t; break;
    case 'o': out = QVariant::fromValue(QDBusObjectPath(t)); break;
    case 'b': {
        const QString l = t.toLower();
        if (l != "true" && l != "false" && l != "1" && l != "0") return false;
        out = (l == "true" || l == "1");
        break;
    }
    case 'i': out = t.toInt(&ok); break;
    case 'u': out = t.toUInt(&ok); break;
    case 'x': out = t.toLongLong(&ok); break;
    case 't': out = t.toULongLong(&ok); break;
    case 'n': out = QVariant::fromValue(short(t.toShort(&ok))); break;
    case 'q': out = QVariant::fromValue(ushort(t.toUShort(&ok))); break;
    case 'y': out = QVariant::fromValue(uchar(t.toUShort(&ok))); break;
    case 'd': out = t.toDouble(&ok); break;
    default: return false;
    }
    return ok;
}

script::BusValue FromVariant(QVariant v) {
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    script::BusValue out;
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) {
        out.kind = script::BusValue::Kind::kObject;
        out.text = S(v.value<QDBusObjectPath>().path());
    } else if (v.userType() == QMetaType::Bool) {
        out.kind = script::BusValue::Kind::kBool;
        out.flag = v.toBool();
        out.text = out.flag ? "True" : "False";
    } else if (v.userType() == QMetaType::QStringList) {
        out.kind = script::BusValue::Kind::kText;
        out.text = S(v.toStringList().join(','));
    } else if (v.isValid()) {
        out.kind = script::BusValue::Kind::kText;
        out.text = S(v.toString());
    }
    return out;
}

bool Reply(const QDBusMessage& r, script::BusValue& value, std::string& error) {
    if (r.type() == QDBusMessage::ErrorMessage) {
        error = S(r.errorName() + ": " + r.errorMessage());
        return false;
    }
    if (r.type() != QDBusMessage::ReplyMessage) {
        error = "no answer";
        return false;
    }
    value = r.arguments().isEmpty() ? script::BusValue{} : FromVariant(r.arguments().at(0));
    return true;
}

int ConversationError(const QDBusMessage& r, int timeout) {
    if (r.type() == QDBusMessage::ReplyMessage) return 0;
    const QString e = r.errorName();
    if (e == "org.freedesktop.DBus.Error.NoReply" || e == "org.freedesktop.DBus.Error.Timeout") return timeout;
    if (e == "org.freedesktop.DBus.Error.ServiceUnknown" || e == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
        e == "org.freedesktop.DBus.Error.Disconnected")
        return script::kDdeServerDied;
    return script::kDdeNotProcessed;
}

// Asks the bus itself.
QVariant AskBus(const QDBusConnection& conn, const char* member, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", member);
    m.setArguments(args);
    const QDBusMessage r = conn.call(m, QDBus::Block, 5000);
    return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() ? r.arguments().at(0) : QVariant();
}
bool HasOwner(const QDBusConnection& conn, const QString& name) { return AskBus(conn, "NameHasOwner", {name}).toBool(); }
bool Activatable(const QDBusConnection& conn, const QString& name) {
    return AskBus(conn, "ListActivatableNames", {}).toStringList().contains(name);
}

constexpr int kCallMillis = 25000;
constexpr int kConversationMillis = 5000;

}  // namespace

std::unique_ptr<script::ScriptEngine> NewScriptEngine() {
    g_ownApplication = EnsureApplication() || g_ownApplication;
    return std::make_unique<JsEngine>();
}

struct QtAutomation::Impl {
    std::optional<QDBusConnection> conn;
    script::ProgramCalls calls;
    std::vector<std::unique_ptr<BusObject>> objects;
    QString uniqueName;
    bool ownsProgramName = false;
    int depth = 0;  // a call of the bus running a command

    bool Answer(const QDBusMessage& m, const QDBusConnection& c, const QVariantList& values) {
        c.send(m.createReply(values));
        return true;
    }
    bool Refuse(const QDBusMessage& m, const QDBusConnection& c, const QString& text) {
        c.send(m.createErrorReply(QStringLiteral("org.quillwin.Error.Failed"), text));
        return true;
    }
    // Runs a command for another program; one at a time.
    std::optional<std::pair<uint32_t, std::string>> Run(const std::string& line) {
        if (depth > 0 || !calls.execute) return std::nullopt;
        ++depth;
        auto r = calls.execute(line);
        --depth;
        return r;
    }
};

QtAutomation::QtAutomation() : impl_(std::make_unique<Impl>()) {
    g_ownApplication = EnsureApplication() || g_ownApplication;
    if (SessionBusExists()) {
        QDBusConnection c = QDBusConnection::sessionBus();
        if (c.isConnected()) impl_->conn = c;
    }
}

QtAutomation::~QtAutomation() {
    if (!impl_->conn) return;
    for (const char* path : {kProgramObject, kScreenObject, kConversationObject}) impl_->conn->unregisterObject(path);
    if (!impl_->uniqueName.isEmpty()) impl_->conn->unregisterService(impl_->uniqueName);
    if (impl_->ownsProgramName) impl_->conn->unregisterService(kProgramService);
}

bool QtAutomation::Connected() const { return impl_->conn.has_value(); }

std::string QtAutomation::ServiceName() const {
    return impl_->ownsProgramName ? kProgramService : S(impl_->uniqueName);
}

bool QtAutomation::Offer(script::ProgramCalls calls) {
    if (!impl_->conn) return false;
    Impl* m = impl_.get();
    m->calls = std::move(calls);
    auto program = std::make_unique<BusObject>(kProgramXml, [m](const QDBusMessage& msg, const QDBusConnection& c) {
        const QString member = msg.member();
        const QVariantList a = msg.arguments();
        if (msg.interface() == "org.freedesktop.DBus.Properties") {
            const QString name = a.size() >= 2 ? a.at(1).toString() : QString();
            if (member == "Get") {
                if (name == "Version") return m->Answer(msg, c, {QVariant::fromValue(QDBusVariant(Q(m->calls.version())))});
                if (name == "Title") return m->Answer(msg, c, {QVariant::fromValue(QDBusVariant(Q(m->calls.title())))});
                if (name == "Screen")
                    return m->Answer(msg, c, {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(kScreenObject))))});
                return m->Refuse(msg, c, "no property " + name);
            }
            if (member == "Set" && name == "Title" && a.size() >= 3) {
                m->calls.setTitle(S(a.at(2).value<QDBusVariant>().variant().toString()));
                return m->Answer(msg, c, {});
            }
            if (member == "GetAll") {
                QVariantMap all{{"Version", Q(m->calls.version())}, {"Title", Q(m->calls.title())},
                                {"Screen", QVariant::fromValue(QDBusObjectPath(kScreenObject))}};
                return m->Answer(msg, c, {all});
            }
            return m->Refuse(msg, c, "the property cannot be changed");
        }
        if (member == "Execute" && a.size() == 1) {
            auto r = m->Run(S(a.at(0).toString()));
            if (!r) return m->Refuse(msg, c, "a command is running");
            return m->Answer(msg, c, {QVariant::fromValue(uint(r->first)), Q(r->second)});
        }
        if (member == "ScreenRow" && a.size() == 1) return m->Answer(msg, c, {Q(m->calls.screenRow(a.at(0).toInt()))});
        return false;
    });
    auto screen = std::make_unique<BusObject>(kScreenXml, [m](const QDBusMessage& msg, const QDBusConnection& c) {
        if (msg.member() == "Row" && msg.arguments().size() == 1)
            return m->Answer(msg, c, {Q(m->calls.screenRow(msg.arguments().at(0).toInt()))});
        return false;
    });
    // The program as a conversation partner: a command to run, a variable to
    // give or to set.
    auto dde = std::make_unique<BusObject>(kConversationXml, [m](const QDBusMessage& msg, const QDBusConnection& c) {
        const QVariantList a = msg.arguments();
        const QString member = msg.member();
        if (member == "Connect" && a.size() == 1) return m->Answer(msg, c, {true});
        if (member == "Execute" && a.size() == 2) {
            auto r = m->Run(S(a.at(1).toString()));
            if (!r || r->first != 1) return m->Refuse(msg, c, "not processed");
            return m->Answer(msg, c, {});
        }
        if (member == "Poke" && a.size() == 3) {
            auto r = m->Run("SET " + S(a.at(1).toString()) + "=" + S(a.at(2).toString()));
            if (!r || r->first != 1) return m->Refuse(msg, c, "not processed");
            return m->Answer(msg, c, {});
        }
        if (member == "Request" && a.size() == 2) return m->Answer(msg, c, {Q(m->calls.variable(S(a.at(1).toString())))});
        return false;
    });
    QDBusConnection& conn = *impl_->conn;
    bool ok = conn.registerVirtualObject(kProgramObject, program.get()) &&
              conn.registerVirtualObject(kScreenObject, screen.get()) &&
              conn.registerVirtualObject(kConversationObject, dde.get());
    impl_->objects.push_back(std::move(program));
    impl_->objects.push_back(std::move(screen));
    impl_->objects.push_back(std::move(dde));
    impl_->uniqueName = QString(kProgramService) + ".p" + QString::number(QCoreApplication::applicationPid());
    ok = conn.registerService(impl_->uniqueName) && ok;
    impl_->ownsProgramName = conn.registerService(kProgramService);
    return ok;
}

void QtAutomation::Pump() {
    if (g_ownApplication) QCoreApplication::processEvents();
}

bool QtAutomation::WantsTurns() const { return g_ownApplication && impl_->conn.has_value(); }

bool QtAutomation::Registered(const std::string& service) {
    if (!impl_->conn) return false;
    return HasOwner(*impl_->conn, Q(service)) || Activatable(*impl_->conn, Q(service));
}

std::string QtAutomation::RootObject(const std::string& service) {
    std::string path = "/";
    for (char c : service) {
        if (c == '.') path += '/';
        else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') path += c;
        else path += '_';
    }
    return path;
}

bool QtAutomation::Get(const std::string& service, const std::string& object, const std::string& member,
                       script::BusValue& value, std::string& error) {
    if (!impl_->conn) return false;
    const Member d = Describe(*impl_->conn, Q(service), Q(object), Q(member), true, -1);
    if (!d.found) {
        error = "no property " + member;
        return false;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(Q(service), Q(object), "org.freedesktop.DBus.Properties", "Get");
    m << d.interface << Q(member);
    return Reply(impl_->conn->call(m, QDBus::BlockWithGui, kCallMillis), value, error);
}

bool QtAutomation::Set(const std::string& service, const std::string& object, const std::string& member,
                       const script::BusValue& value, std::string& error) {
    if (!impl_->conn) return false;
    const Member d = Describe(*impl_->conn, Q(service), Q(object), Q(member), true, -1);
    if (!d.found || !d.writable) {
        error = "no property " + member + " to set";
        return false;
    }
    QVariant v;
    const std::string text = value.kind == script::BusValue::Kind::kBool ? (value.flag ? "true" : "false") : value.text;
    if (d.type.size() != 1 || !ToType(text, d.type.at(0), v)) {
        error = "not a value of type " + S(d.type) + ": " + text;
        return false;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(Q(service), Q(object), "org.freedesktop.DBus.Properties", "Set");
    m << d.interface << Q(member) << QVariant::fromValue(QDBusVariant(v));
    script::BusValue ignored;
    return Reply(impl_->conn->call(m, QDBus::BlockWithGui, kCallMillis), ignored, error);
}

bool QtAutomation::Call(const std::string& service, const std::string& object, const std::string& member,
                        const std::vector<std::string>& arguments, script::BusValue& result, std::string& error) {
    if (!impl_->conn) return false;
    const Member d = Describe(*impl_->conn, Q(service), Q(object), Q(member), false, int(arguments.size()));
    // A member the object does not describe is called with texts.
    QDBusMessage m = QDBusMessage::createMethodCall(Q(service), Q(object), d.found ? d.interface : QString(), Q(member));
    for (size_t i = 0; i < arguments.size(); ++i) {
        QVariant v;
        if (!ToType(arguments[i], d.found ? d.inTypes.at(qsizetype(i)) : QChar('s'), v)) {
            error = "argument " + std::to_string(i + 1) + " is not of type " + S(QString(d.inTypes.at(qsizetype(i))));
            return false;
        }
        m << v;
    }
    return Reply(impl_->conn->call(m, QDBus::BlockWithGui, kCallMillis), result, error);
}

int QtAutomation::Connect(const std::string& application, const std::string& topic, bool& started) {
    if (!impl_->conn) return script::kDdeNoConversation;
    const QString app = Q(application);
    if (!HasOwner(*impl_->conn, app)) {
        // The partner is not running: the bus starts it when it knows how.
        if (!Activatable(*impl_->conn, app)) return script::kDdeStartFailed;
        if (AskBus(*impl_->conn, "StartServiceByName", {app, 0u}).toUInt() == 0) return script::kDdeStartFailed;
        started = true;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(app, kConversationObject, kConversationInterface, "Connect");
    m << Q(topic);
    QDBusMessage r = impl_->conn->call(m, QDBus::BlockWithGui, kConversationMillis);
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty() || !r.arguments().at(0).toBool())
        return script::kDdeNoConversation;
    return 0;
}

int QtAutomation::Execute(const std::string& application, const std::string& topic, const std::string& command) {
    if (!impl_->conn) return script::kDdeNoConversation;
    QDBusMessage m = QDBusMessage::createMethodCall(Q(application), kConversationObject, kConversationInterface, "Execute");
    return ConversationError(impl_->conn->call(m << Q(topic) << Q(command), QDBus::BlockWithGui, kConversationMillis),
                             script::kDdeExecuteTimeout);
}

int QtAutomation::Poke(const std::string& application, const std::string& topic, const std::string& item,
                       const std::string& data) {
    if (!impl_->conn) return script::kDdeNoConversation;
    QDBusMessage m = QDBusMessage::createMethodCall(Q(application), kConversationObject, kConversationInterface, "Poke");
    m << Q(topic) << Q(item) << Q(data);
    return ConversationError(impl_->conn->call(m, QDBus::BlockWithGui, kConversationMillis), script::kDdePokeTimeout);
}

int QtAutomation::Request(const std::string& application, const std::string& topic, const std::string& item,
                          std::string& data) {
    if (!impl_->conn) return script::kDdeNoConversation;
    QDBusMessage m = QDBusMessage::createMethodCall(Q(application), kConversationObject, kConversationInterface, "Request");
    m << Q(topic) << Q(item);
    const QDBusMessage r = impl_->conn->call(m, QDBus::BlockWithGui, kConversationMillis);
    const int rc = ConversationError(r, script::kDdeDataTimeout);
    if (rc == 0 && !r.arguments().isEmpty()) data = S(r.arguments().at(0).toString());
    return rc;
}

}  // namespace qw::platform::qt
