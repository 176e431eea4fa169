/*
 * Provides the program-wide helper object that forms reach through the GenelCmp pointer. It
 * translates texts through an optional lookup object and sends every message and question through
 * one replaceable prompt. It also builds and creates the per-user settings folders under the
 * program folder, and fills combo boxes from queries. Callers translate message texts themselves,
 * while the default prompt translates its own texts through _(). The Exit variants show a message
 * and then throw SilentAbort, which guard() ends quietly; translation, balloon hints and navigator
 * captions depend on the objects SetComponent stores.
 */
#include "ZbGenel.h"

#include "JobTableFile.h"
#include "LanguageSearch.h"
#include "MessageBoxPrompt.h"
#include "ProgramFolders.h"
#include "SilentAbort.h"
#include "SystemErrorText.h"
#include "ZbAdQuery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

// Starts null; the component's destructor resets it only while it still points at that component,
// so another instance going away leaves the live one in place.
zb::TZbGenelCmp *GenelCmp = nullptr;

namespace zb {

TZbGenelCmp::TZbGenelCmp(QObject *owner) : QObject(owner) {
    FSoruSor = true;
}

TZbGenelCmp::~TZbGenelCmp() {
    if (GenelCmp == this)
        GenelCmp = nullptr;
}

void TZbGenelCmp::setDBIsUnicode(bool v) {
    // The field is set before setSQLUnicode and the signal, so a handler that reads DBIsUnicode()
    // already sees the new value.
    FDBIsUnicode = v;
    setSQLUnicode(v);
    emit dbIsUnicodeChanged(v);
}

void TZbGenelCmp::SetComponent(QObject *BalloonHintA, TBaseSearch *FileSearchA, QObject *DBNavigator16A,
                               QObject *DBNavigator32A, QObject *MasterDBA, QWidget *AFiltreForm,
                               QObject *AOzelAlanQuery) {
    FBalloonHint = BalloonHintA;
    FFileSearch = FileSearchA;
    FDBNavigator16 = DBNavigator16A;
    FDBNavigator32 = DBNavigator32A;
    Master_DB = MasterDBA;
    K_FiltreForm = AFiltreForm;
    OzelAlanQuery = AOzelAlanQuery;
    // Without DBNavigator32A only the captions are skipped; every other pointer is already stored
    // by this point.
    if (!DBNavigator32A)
        return;
    static const char *const captions[] = {"İlk Kayıt", "Önceki",  "Sonraki", "Son Kayıt", "Ekle",
                                           "Sil",       "Düzenle", "Kaydet",  "Vazgeç",    "Yenile"};
    // Captions go by child position, not by button count: the child at position k gets captions[k]
    // if it is a button, and children past the tenth are left alone.
    int index = 0;
    for (QObject *child : DBNavigator32A->children()) {
        if (index >= 10)
            break;
        if (auto *button = qobject_cast<QAbstractButton *>(child))
            button->setText(_(QString::fromUtf8(captions[index])));
        ++index;
    }
}

Prompt &TZbGenelCmp::prompt() {
    // Created on first use, so a prompt installed through setPrompt before any message replaces
    // the message box entirely; installing a null prompt makes the next call build the default
    // again.
    if (!m_prompt)
        m_prompt = std::make_unique<MessageBoxPrompt>([this](const QString &text) { return _(text); });
    return *m_prompt;
}

void TZbGenelCmp::setPrompt(std::unique_ptr<Prompt> prompt) {
    m_prompt = std::move(prompt);
}

QString TZbGenelCmp::applicationTitle() {
    return QCoreApplication::applicationName();
}

// ---- translation ----

QString TZbGenelCmp::EncodeLineBreak(const QString &Value, const QString &Seperator) {
    QString out = Value;
    // The CRLF pair is replaced before the lone characters so it becomes one separator: "a\r\nb"
    // gives "a^Mb", whereas replacing '\r' first would give "a^M^Mb".
    out.replace(QStringLiteral("\r\n"), Seperator);
    out.replace(u'\r', Seperator);
    out.replace(u'\n', Seperator);
    return AccellTemizle(out);
}

QString TZbGenelCmp::DecodeLineBreak(const QString &Value, const QString &Seperator) {
    QString out = Value;
    // An empty separator leaves the text as it is.
    if (!Seperator.isEmpty())
        out.replace(Seperator, QStringLiteral("\r\n"));
    return out;
}

QString TZbGenelCmp::AccellTemizle(const QString &MenuCaption) {
    QString out = MenuCaption;
    // Every '&' goes, a doubled one included, so "Save && Exit" becomes "Save  Exit".
    out.remove(u'&');
    return out;
}

QString TZbGenelCmp::_(const QString &Value) const {
    // Lookup keys are single-line, with breaks written as "^M" and & signs removed, so
    // "&Kaydet\r\nTamam" is looked up as "Kaydet^MTamam" and a found translation gets its CRLF
    // breaks back. With no lookup object, or nothing found, the original text returns with any
    // "^M" turned into CRLF and its & signs kept.
    static const QString sep = QStringLiteral("^M");
    if (!FFileSearch)
        return DecodeLineBreak(Value, sep);
    const QString key = EncodeLineBreak(Value, sep);
    const QString found = FFileSearch->Find(key, true);
    if (!found.isEmpty())
        return DecodeLineBreak(found, sep);
    return DecodeLineBreak(Value, sep);
}

// Hands Control to the lookup object's DilDosyasiYukle by name, called at once on this thread; a
// null control or lookup returns early, and a lookup object without that method makes the call
// fail without effect.
void TZbGenelCmp::ControlDilYukle(QObject *Control) {
    if (!FFileSearch || !Control)
        return;
    // The form walker lives with the file-backed lookup; a plain lookup has no walker.
    QMetaObject::invokeMethod(FFileSearch, "DilDosyasiYukle", Qt::DirectConnection,
                              Q_ARG(QObject *, Control));
}

// ---- messages ----

void TZbGenelCmp::MesajBilgi(const QString &Mesaj, quint16 MesajTipiA, QWidget *Control) {
    PromptRequest r;
    r.text = Mesaj;
    r.icon = PromptIcon::Information;
    // A balloon anchored to Control is used only when the type is not 1, a control is given and a
    // balloon-hint object was set. Type 1, which guard() passes, always gives a dialog captioned
    // with the application name; the balloon caption is the bare kBilgi.
    if (MesajTipiA != 1 && Control && FBalloonHint) {
        r.caption = kBilgi;
        r.anchor = Control;
        r.balloon = true;
        r.balloonMs = 5000;
    } else {
        r.caption = applicationTitle() + QStringLiteral(" - ") + kBilgi;
    }
    prompt().ask(r);
}

void TZbGenelCmp::MesajBilgiExit(bool Sart, const QString &Mesaj, quint16 MesajTipiA, QWidget *Control) {
    // A false condition returns without any message, so checks can be chained as
    // MesajBilgiExit(value.isEmpty(), ...).
    if (!Sart)
        return;
    // Focus moves before the message, so the control's tab pages are already switched to when the
    // message appears.
    if (Control)
        SetFocus(Control);
    MesajBilgi(Mesaj, MesajTipiA, Control);
    // SilentAbort unwinds the caller's handler; guard() treats it as a quiet end, not an error.
    throw SilentAbort();
}

void TZbGenelCmp::MesajBilgiExitDs(TDataSet *Ds, bool Sart, const QString &Mesaj, quint16 MesajTipi,
                                   QWidget *Control) {
    if (!Sart)
        return;
    // Controls switched off on the data set are switched back on before the throw, because the
    // exception skips whatever re-enabling the caller had after this point.
    if (Ds && Ds->controlsDisabled())
        Ds->enableControls();
    if (Control)
        SetFocus(Control);
    // An empty message still moves the focus and aborts, only without showing anything.
    if (!Mesaj.isEmpty())
        MesajBilgi(Mesaj, MesajTipi, Control);
    throw SilentAbort();
}

// Non-throwing form: true when the condition is false so the caller can go on, false after the
// message is shown.
bool TZbGenelCmp::MesajBilgiExitF(bool Sart, const QString &Mesaj, quint16 MesajTipiA, QWidget *Control) {
    if (!Sart)
        return true;
    if (Control)
        SetFocus(Control);
    MesajBilgi(Mesaj, MesajTipiA, Control);
    return false;
}

int TZbGenelCmp::MesajGosterONAY(TMesajGosterONAYTipi MsgDrm) {
    PromptRequest r;
    r.caption = _(kSoru);
    r.icon = PromptIcon::Question;
    // Deleting defaults to No, so confirming with the default button keeps the record; any other
    // kind asks about saving changes, adds Cancel and defaults to Yes.
    if (MsgDrm == mtKayitSil) {
        r.text = _(kKayitSilSoru);
        r.buttons = {IdYes, IdNo};
        r.defaultButton = IdNo;
    } else {
        r.text = _(kDegisiklikSoru);
        r.buttons = {IdYes, IdNo, IdCancel};
        r.defaultButton = IdYes;
    }
    return prompt().ask(r);
}

int TZbGenelCmp::MesajYESNO(const QString &Mesaj, int Pos, int Iconx) {
    PromptRequest r;
    r.caption = applicationTitle() + QStringLiteral(" ") + kSoru;
    r.text = Mesaj;
    r.buttons = {IdYes, IdNo};
    // Only the MbDefButton2 bit of Pos is looked at: set, No is the default; otherwise Yes.
    r.defaultButton = (Pos & MbDefButton2) ? IdNo : IdYes;
    // Iconx is masked with 0xF0 before the comparison, so bits outside that mask do not affect the
    // choice; a value matching no case shows no icon.
    switch (Iconx & 0xF0) {
    case MbIconError:
        r.icon = PromptIcon::Error;
        break;
    case MbIconQuestion:
        r.icon = PromptIcon::Question;
        break;
    case MbIconWarning:
        r.icon = PromptIcon::Warning;
        break;
    case MbIconInformation:
        r.icon = PromptIcon::Information;
        break;
    default:
        r.icon = PromptIcon::None;
    }
    return prompt().ask(r);
}

bool TZbGenelCmp::guard(const std::function<void()> &handler) {
    // Errors are reported with type 1, so they always come as a dialog and never as a balloon.
    return runGuarded(handler, [this](const QString &text) { MesajBilgi(text, 1); });
}

// ---- data-set checks ----

bool TZbGenelCmp::DsKontrol(const TDataSet *DataSet, TDsKontrolStateA KontrolDrm) const {
    if (!DataSet)
        return false;
    const auto s = DataSet->state();
    switch (KontrolDrm) {
    case dksEditInsert:
        return s == TDataSet::State::Edit || s == TDataSet::State::Insert;
    case dksEdit:
        return s == TDataSet::State::Edit;
    case dksInsert:
        return s == TDataSet::State::Insert;
    }
    return false;
}

bool TZbGenelCmp::FormClose_DsKontrol(TDataSet *Ds) {
    // Returns true when the form may close; a data set not in edit or insert lets it close without
    // asking.
    if (!DsKontrol(Ds, dksEditInsert))
        return true;
    const int answer = MesajGosterONAY(mtFormClose);
    // The raw answer is kept in Cevap for callers that need to know which button was chosen.
    FCevap = quint16(answer);
    // No discards the pending changes and Yes posts them, both allowing the close; Cancel or any
    // other answer keeps the form open with the data set still editing.
    if (answer == IdNo) {
        Ds->cancel();
        return true;
    }
    if (answer == IdYes) {
        Ds->post();
        return true;
    }
    return false;
}

// ---- focus ----

void TZbGenelCmp::SetFocus(QObject *Comp) {
    auto *w = qobject_cast<QWidget *>(Comp);
    if (!w)
        return;
    // Show every tab page that encloses the control, innermost last, so it can take the focus.
    QList<QPair<QTabWidget *, QWidget *>> pages;
    // A QTabWidget keeps its pages in a QStackedWidget, so a stacked widget whose parent is a tab
    // widget marks child as one of its pages. Prepending puts the outermost tab widget first, and
    // the walk stops at the enclosing window.
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(p))
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                pages.prepend({tabs, child});
        if (p->isWindow())
            break;
    }
    // Outer pages are switched first, so each inner tab widget is already on its shown page when
    // its own page is chosen.
    for (const auto &[tabs, page] : pages)
        tabs->setCurrentWidget(page);
    // The focus is set only if the widget is enabled and, after the page switches, visible;
    // otherwise the call ends quietly.
    if (w->isEnabled() && w->isVisible())
        w->setFocus(Qt::OtherFocusReason);
}

QObject *TZbGenelCmp::ComponentParentBulClass(QObject *ActiveComp, const QMetaObject *CompClass) const {
    if (!ActiveComp || !CompClass)
        return nullptr;
    // A window has no enclosing component here, so it gives null.
    if (auto *w = qobject_cast<QWidget *>(ActiveComp); w && w->isWindow())
        return nullptr;
    for (QObject *p = ActiveComp->parent(); p; p = p->parent()) {
        // The class test comes before the window test, so the enclosing window itself can be
        // returned when it inherits CompClass, but nothing above it.
        if (p->metaObject()->inherits(CompClass))
            return p;
        if (auto *w = qobject_cast<QWidget *>(p); w && w->isWindow())
            return nullptr;
    }
    return nullptr;
}

void TZbGenelCmp::ThemeControlRefresh(QObject *Control) {
    if (!Control)
        return;
    // Only direct child widgets are scheduled for repaint; Control itself and deeper descendants
    // are not.
    for (QWidget *w : Control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->update();
}

// ---- folders ----

QString TZbGenelCmp::ProgramDizini() const {
    return programFolder();
}

QString TZbGenelCmp::DataDizini() const {
    // Each folder getter creates its folder on every call, and nested getters go through their
    // parents, so GridDizini also creates Settings/ and Settings/Ini/<user>/.
    const QString p = ProgramDizini() + QStringLiteral("Settings/");
    ensureFolder(p);
    return p;
}

QString TZbGenelCmp::IniDizini() const {
    // The login name becomes a subfolder: user "ali" gives <program>Settings/Ini/ali/, no login
    // gives <program>Settings/Ini/.
    const QString user = LoginUserName.isEmpty() ? QString() : plainFileName(LoginUserName);
    const QString p = withSlash(DataDizini() + QStringLiteral("Ini/") + user);
    ensureFolder(p);
    return p;
}

QString TZbGenelCmp::GridDizini() const {
    const QString p = IniDizini() + QStringLiteral("Grid/");
    ensureFolder(p);
    return p;
}

QString TZbGenelCmp::KisayolDizini() const {
    const QString p = IniDizini() + QStringLiteral("ShortCuts/");
    ensureFolder(p);
    return p;
}

QString TZbGenelCmp::FormAyarDizini() const {
    const QString p = IniDizini() + QStringLiteral("FormSetting/");
    ensureFolder(p);
    return p;
}

QString TZbGenelCmp::RaporIniDizini() const {
    const QString p = IniDizini() + QStringLiteral("Report/");
    ensureFolder(p);
    return p;
}

QString TZbGenelCmp::TempDizini() const {
    // Same per-user layout under TEMP/: user "ali" gives <program>TEMP/ali/.
    const QString user = LoginUserName.isEmpty() ? QString() : plainFileName(LoginUserName);
    const QString p = withSlash(ProgramDizini() + QStringLiteral("TEMP/") + user);
    ensureFolder(p);
    return p;
}

QString TZbGenelCmp::RaporDizini() const {
    // Unlike the settings folders, this one and DefDizaynDizini are not created.
    return ProgramDizini() + QStringLiteral("Reports/");
}

QString TZbGenelCmp::DefDizaynDizini() const {
    return ProgramDizini() + QStringLiteral("DefDesign/");
}

QString TZbGenelCmp::UtilsDizini() const {
    // Utils sits beside the program folder: for <root>/App/ the result is <root>/Utils/.
    QDir dir(ProgramDizini());
    dir.cdUp();
    return withSlash(dir.absolutePath()) + QStringLiteral("Utils/");
}

// ---- boolean and text ----

QString TZbGenelCmp::BooleanToStr(bool Bool, const QString &TrueStr, const QString &FalseStr) {
    return Bool ? TrueStr : FalseStr;
}

bool TZbGenelCmp::StrToBoolean(const QString &Str, const QString &TrueStr, const QString &FalseStr,
                               bool Default) {
    // Comparison is exact and case-sensitive, and TrueStr is tested first, so if both strings are
    // equal a match gives true; any other text gives Default.
    if (Str == TrueStr)
        return true;
    if (Str == FalseStr)
        return false;
    return Default;
}

QString TZbGenelCmp::CutToken(QString &S, QChar Separator) {
    // "a,b,c" with ',' returns "a" and leaves "b,c"; ",x" returns "" and leaves "x"; with no
    // separator all of S is returned and S emptied, so repeated calls end when S is empty.
    const qsizetype i = S.indexOf(Separator);
    if (i < 0) {
        QString all = S;
        S.clear();
        return all;
    }
    QString head = S.left(i);
    S.remove(0, i + 1);
    return head;
}

// ---- job-table files ----

void TZbGenelCmp::JvMemorySaveToFile(TDataSet *MemT, const QString &FileName) {
    // A null data set is skipped without error.
    if (MemT)
        saveDataSetToFile(*MemT, FileName);
}

void TZbGenelCmp::JvMemoryLoadFromFile(TDataSet *MemT, const QString &FileName) {
    if (MemT)
        loadDataSetFromFile(*MemT, FileName);
}

// ---- SQL Server discovery and database lists ----

void TZbGenelCmp::FindSQLServers(QStringList &aList, const QHostAddress &address, quint16 port,
                                 int receiveTimeoutMs) {
    aList.clear();
    QString error;
    // The result is assigned before the error check, so when SocketError is thrown aList holds
    // whatever the discovery returned alongside the error.
    aList = SqlServerDiscovery::find(address, port, receiveTimeoutMs, &error);
    if (!error.isEmpty())
        throw SocketError(translateSystemStatements(error, [this](const QString &text) { return _(text); }));
}

QString TZbGenelCmp::GetLocalIP() {
    return zb::GetLocalIP();
}

QString TZbGenelCmp::GetMachine() {
    return zb::GetMachine();
}

namespace {

// Opens the query unless its text is blank; the rewrite for its connection's dialect runs first.
std::unique_ptr<TZbAdQuery> openedUnlessBlank(std::unique_ptr<TZbAdQuery> query, const QString &Sql) {
    // The text is set even when blank, so a blank text gives back an unopened query that already
    // carries its connection.
    query->setSQL(Sql);
    if (!Sql.trimmed().isEmpty())
        query->Open();
    return query;
}

void emptyCombos(const QList<QComboBox *> &Combos, bool AddBlank, QStringList *Values) {
    for (QComboBox *combo : Combos) {
        // Every combo box is cleared first and gets a single " " item when AddBlank is set.
        combo->clear();
        if (Values)
            Values->clear();
        if (AddBlank) {
            combo->addItem(QStringLiteral(" "));
            if (Values)
                Values->append(QStringLiteral(" "));
        }
    }
}

void fillCombos(TZbAdQuery &query, const QList<QComboBox *> &Combos, QStringList *Values) {
    // The column check runs before any row is read and only when Values is wanted, so this error
    // leaves the combo boxes with just their blank items.
    if (Values && query.fieldCount() < 2)
        throw SqlQueryError(QStringLiteral("Sorgu değer listesi için ikinci bir sütun döndürmüyor."));
    // Each row goes to every combo box in turn, and Values gets column 1 once per combo box: 2
    // combo boxes and 3 rows give 3 new items in each and 6 new entries in Values.
    for (query.first(); !query.eof(); query.next())
        for (QComboBox *combo : Combos) {
            combo->addItem(query.field(0)->asString());
            if (Values)
                Values->append(query.field(1)->asString());
        }
}

} // namespace

std::unique_ptr<TZbAdQuery> TZbGenelCmp::QueryCreate(TZbConnection &Connection, const QString &Sql,
                                                     bool UniDirectional) {
    Q_UNUSED(UniDirectional) // every row is read at open either way
    auto query = std::make_unique<TZbAdQuery>();
    query->setConnection(&Connection);
    return openedUnlessBlank(std::move(query), Sql);
}

std::unique_ptr<TZbAdQuery> TZbGenelCmp::QueryCreate(const QSqlDatabase &Connection,
                                                     TZbConnectionKind Dialect, const QString &Sql,
                                                     bool UniDirectional) {
    Q_UNUSED(UniDirectional)
    return openedUnlessBlank(std::make_unique<TZbAdQuery>(Connection, Dialect), Sql);
}

void TZbGenelCmp::ComboVeriAktar(TZbConnection &Connection, const QString &Sql,
                                 const QList<QComboBox *> &Combos, bool AddBlank, QStringList *Values) {
    emptyCombos(Combos, AddBlank, Values);
    // The query lives until the end of this statement and is destroyed after filling; the combo
    // boxes are emptied before it opens, so an opening error leaves them cleared.
    fillCombos(*QueryCreate(Connection, Sql, true), Combos, Values);
}

void TZbGenelCmp::ComboVeriAktar(const QSqlDatabase &Connection, TZbConnectionKind Dialect,
                                 const QString &Sql, const QList<QComboBox *> &Combos, bool AddBlank,
                                 QStringList *Values) {
    emptyCombos(Combos, AddBlank, Values);
    fillCombos(*QueryCreate(Connection, Dialect, Sql, true), Combos, Values);
}

// ---- hidden receiver ----

bool TZbGenelCmp::event(QEvent *e) {
    // Both kinds are consumed even when their object is gone: the QPointer fields turn null once
    // the named object is destroyed, and then nothing is called.
    if (e->type() == RunCallbackEvent::kType) {
        auto *ev = static_cast<RunCallbackEvent *>(e);
        // slot must name a method invokeMethod can find; it is called at once with this component
        // as its only QObject* argument.
        if (ev->target && !ev->slot.isEmpty())
            QMetaObject::invokeMethod(ev->target, ev->slot.constData(), Qt::DirectConnection,
                                      Q_ARG(QObject *, this));
        return true;
    }
    if (e->type() == CustomizeSkinEvent::kType) {
        auto *ev = static_cast<CustomizeSkinEvent *>(e);
        if (ev->skinManager)
            QMetaObject::invokeMethod(ev->skinManager, "Customize", Qt::DirectConnection);
        return true;
    }
    return QObject::event(e);
}

} // namespace zb
