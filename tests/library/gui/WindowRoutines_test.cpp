// The general component's window routines used as a list-form program uses them: the full-screen
// grid, sort choices from grid titles, child forms sized inside the main window, panels shown as
// drop-downs, a gauge on the status bar and the bulk collection of the forms' sort fields.

#include "ComponentOwner.h"
#include "FormHeader.h"
#include "FormRoutines.h"
#include "GridRoutines.h"
#include "LanguageExtraction.h"
#include "ListSettingsFiles.h"
#include "ModalDriver.h"
#include "PopupForms.h"
#include "ScriptedGenel.h"
#include "SortFrame.h"
#include "TempProgramDir.h"
#include "TextFile.h"
#include "ZBRXDBGrid.h"
#include "ZbLangComboBox.h"
#include "ZbProgress.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace zb;

namespace {

// A list of five records with a grid over it.
struct GridForm {
    GridForm() {
        form.setObjectName(QStringLiteral("TK_ListeF"));
        table.setFieldDefs({{QStringLiteral("ID"), FieldType::Integer, 0, QStringLiteral("T.ID")},
                            {QStringLiteral("ADI"), FieldType::String, 30, QStringLiteral("T.ADI")},
                            {QStringLiteral("TUTAR"), FieldType::Integer, 0, QStringLiteral("T.TUTAR")}});
        table.open();
        for (int i = 1; i <= 5; ++i) {
            table.append();
            table.fieldByName(QStringLiteral("ID"))->setAsInteger(i);
            table.fieldByName(QStringLiteral("ADI"))->setAsString(QStringLiteral("Kayıt %1").arg(i));
            table.fieldByName(QStringLiteral("TUTAR"))->setAsInteger(i * 100);
            table.post();
        }
        table.first();
        grid = new TZBRXDBGrid(&form);
        grid->setObjectName(QStringLiteral("RxDBGrid1"));
        grid->SetDataSource(&table);
        form.resize(500, 300);
        grid->setGeometry(0, 0, 500, 300);
    }
    QWidget form;
    TMemTable table;
    TZBRXDBGrid *grid;
};

QString fileText1254(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    auto decode = QStringDecoder("windows-1254");
    return decode(f.readAll());
}

} // namespace

TEST(GridRoutines, FullScreenGridIsAReadOnlyCopyOverTheSameDataThatEscCloses) {
    zbtest::ModalWatchdog watchdog;
    GridForm f;
    f.grid->Column(1).Title.Caption = QStringLiteral("Adı");
    f.grid->Column(1).Width = 150;
    f.grid->Column(2).Visible = false;
    f.grid->ColumnsChanged();
    f.form.show();
    QSignalSpy titleClicks(f.grid->horizontalHeader(), &QHeaderView::sectionClicked);

    QPointer<QDialog> shown;
    QPointer<TZBRXDBGrid> copy;
    bool driven = false;
    zbtest::onModal([&](QDialog *dialog) {
        driven = true;
        shown = dialog;
        const QRect screen = f.grid->screen()->geometry();
        EXPECT_EQ(dialog->geometry(), screen); // the whole screen from its top-left corner
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        const QList<TZBRXDBGrid *> grids = dialog->findChildren<TZBRXDBGrid *>();
        ASSERT_EQ(grids.size(), 1);
        copy = grids[0];
        EXPECT_EQ(copy->geometry(), dialog->rect()); // fills the window
        EXPECT_EQ(copy->DataSource(), &f.table);
        ASSERT_EQ(copy->Columns().size(), 3);
        EXPECT_EQ(copy->Columns()[1].Title.Caption, QStringLiteral("Adı"));
        EXPECT_EQ(copy->Columns()[1].Width, 150);
        EXPECT_TRUE(copy->isColumnHidden(2));
        EXPECT_EQ(copy->model()->rowCount(), 5);
        EXPECT_EQ(copy->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Adı"));

        // Read-only: no cell can be edited and typing leaves the record alone.
        EXPECT_TRUE(copy->ReadOnly());
        EXPECT_FALSE(copy->model()->flags(copy->model()->index(0, 1)) & Qt::ItemIsEditable);
        copy->setFocus();
        copy->setCurrentIndex(copy->model()->index(2, 1));
        QTest::keyClick(copy, Qt::Key_X);
        QTest::keyClick(copy, Qt::Key_F2);
        EXPECT_EQ(f.table.state(), TMemTable::State::Browse);
        EXPECT_EQ(f.table.recNo(), 3); // moving in the copy moves the shared data

        // Title buttons: a click on a title is the source grid's title click.
        EXPECT_TRUE(copy->horizontalHeader()->isVisible());
        EXPECT_TRUE(copy->horizontalHeader()->sectionsClickable());
        const QPoint title(copy->horizontalHeader()->sectionViewportPosition(1) + 5, 5);
        QTest::mouseClick(copy->horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
        ASSERT_EQ(titleClicks.size(), 1);
        EXPECT_EQ(titleClicks[0][0].toInt(), 1);

        // Esc closes the window as its cancel button does.
        QTest::keyClick(copy, Qt::Key_Escape);
    });
    GridTamEkran(f.grid);
    ASSERT_TRUE(driven);
    EXPECT_TRUE(shown.isNull()) << "the window is freed";
    EXPECT_TRUE(copy.isNull()) << "its grid is freed";
    EXPECT_EQ(f.table.fieldByName(QStringLiteral("ID"))->asInteger(), 3);
    f.table.last();
    EXPECT_EQ(f.grid->currentIndex().row(), 4); // the source grid still follows its data
}

TEST(GridRoutines, TitleClickChoosesTheSortItemAndFiltersOnlyOnAChange) {
    TMemTable table;
    table.setFieldDefs({{QStringLiteral("NO"), FieldType::Integer, 0, QStringLiteral("T.NO")},
                        {QStringLiteral("AD"), FieldType::String, 20, QStringLiteral("T.AD")},
                        {QStringLiteral("AD_C"), FieldType::String, 20, QString()},
                        {QStringLiteral("TUTAR_C"), FieldType::Integer, 0, QString()},
                        {QStringLiteral("X"), FieldType::Integer, 0, QStringLiteral("T.X")},
                        {QStringLiteral("HESAP"), FieldType::String, 20, QStringLiteral("H.HESAP")},
                        {QStringLiteral("HESAP_C"), FieldType::String, 20, QString()},
                        {QStringLiteral("NOT_c"), FieldType::String, 20, QString()}});
    table.open();
    TZbLangComboBox combo;
    combo.addItems({QStringLiteral("Yok"), QStringLiteral("No"), QStringLiteral("Adı")});
    combo.SetFieldList({QString(), QStringLiteral("T.NO"), QStringLiteral("T.AD")});
    QAction filtrele(QStringLiteral("Filtrele"));
    QList<QObject *> senders;
    QObject::connect(&filtrele, &QAction::triggered, [&] { senders << filtrele.data().value<QObject *>(); });

    struct Case {
        const char *field;
        int before;
        int after; // -1: no item chosen
        bool filters;
    };
    const Case cases[] = {
        {"NO", 0, 1, true},       {"NO", 1, 1, false},     // the same choice again: no new run
        {"AD", 1, 2, true},       {"AD_C", 0, 2, true},    // no origin of its own: the sort item of AD
        {"AD_C", 2, 2, false},    {"TUTAR_C", 1, 0, true}, // no field TUTAR: "Yok"
        {"X", 1, -1, false},                               // not a sort field: no choice and no run
        {"HESAP_C", 1, -1, true},                          // HESAP is no sort field either
        {"NOT_c", 2, 0, true},                             // only "_C" marks a companion field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        combo.setCurrentIndex(c.before);
        senders.clear();
        GridTitleClick(&table, &combo, table.fieldByName(QString::fromLatin1(c.field)), &filtrele);
        EXPECT_EQ(combo.currentIndex(), c.after);
        EXPECT_EQ(senders, c.filters ? QList<QObject *>{&combo} : QList<QObject *>{});
    }

    // The combo is the sender of that one run only: the action run from its own button later
    // does not look like a title click.
    filtrele.setData(QStringLiteral("düğme"));
    combo.setCurrentIndex(0);
    GridTitleClick(&table, &combo, table.fieldByName(QStringLiteral("AD")), &filtrele);
    EXPECT_EQ(filtrele.data().toString(), QStringLiteral("düğme"));
    senders.clear();
    filtrele.trigger();
    EXPECT_EQ(senders, QList<QObject *>{nullptr});

    // Without an action only the choice changes.
    combo.setCurrentIndex(0);
    GridTitleClick(&table, &combo, table.fieldByName(QStringLiteral("NO")), nullptr);
    EXPECT_EQ(combo.currentIndex(), 1);
}

namespace {

// An MDI main window: the area is the main form's client area.
struct MdiMain {
    MdiMain() {
        area.resize(800, 600);
        area.show();
    }
    QMdiSubWindow *child(const QSize &size) {
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("TK_CocukF"));
        QMdiSubWindow *sub = area.addSubWindow(form);
        sub->resize(size);
        sub->move(37, 41);
        sub->show();
        return sub;
    }
    QSize client() const { return area.viewport()->size(); }
    QMdiArea area;
};

constexpr Qt::WindowFlags kButtons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

} // namespace

TEST(FormRoutines, ChildFormsAreSizedInsideTheMainWindowByMode) {
    MdiMain main;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.area));
    const QSize client = main.client();
    const int bar = main.area.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    struct Case {
        const char *name;
        int mode;
        bool maximized;
        QSize start;
        QSize expected;
        Qt::WindowFlags buttons; // the title-bar buttons left
    };
    const Qt::WindowFlags all = kButtons;
    const Case cases[] = {
        {"1: no buttons", 1, false, {300, 200}, {client.width() - 5, client.height() - 28}, {}},
        {"1: taller than the client area keeps its height",
         1,
         false,
         {300, client.height() + 40},
         {client.width() - 5, client.height() + 40},
         {}},
        {"2: system menu and maximise",
         2,
         false,
         {300, 200},
         {client.width() - 5, client.height() - 28},
         Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint},
        {"3: no maximise, scroll bars left free",
         3,
         false,
         {300, 200},
         {client.width() - bar - 5, client.height() - bar - 20},
         all & ~Qt::WindowMaximizeButtonHint},
        {"3: wider than the room keeps its width",
         3,
         false,
         {client.width() - 2, 200},
         {client.width() - 2, client.height() - bar - 20},
         all & ~Qt::WindowMaximizeButtonHint},
        {"0: only moved", 0, true, {300, 200}, {300, 200}, all},
        {"4: only moved", 4, false, {300, 200}, {300, 200}, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMdiSubWindow *sub = main.child(c.start);
        ASSERT_EQ(sub->windowFlags() & kButtons, all); // a child starts with every button
        FormBoyutlandir(sub, c.mode, c.maximized);
        EXPECT_EQ(sub->pos(), QPoint(0, 0));
        EXPECT_EQ(sub->size(), c.expected);
        EXPECT_EQ(sub->windowFlags() & kButtons, c.buttons);
        EXPECT_TRUE(sub->windowFlags().testFlag(Qt::WindowTitleHint)); // the title stays
        EXPECT_TRUE(sub->isVisible());
        EXPECT_FALSE(sub->isMaximized());
        if (c.mode == 3) { // it cannot be made smaller than it was
            sub->resize(50, 50);
            EXPECT_EQ(sub->size(), c.start);
        }
        delete sub;
    }

    // Mode 2 maximised: inside the area, at its full size.
    QMdiSubWindow *sub = main.child({300, 200});
    FormBoyutlandir(sub, 2, true);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), client));
}

TEST(FormRoutines, AWindowOnItsOwnKeepsShowingAndItsOtherButtons) {
    const QSize screen = QApplication::primaryScreen()->availableSize();
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QWidget form;
    form.resize(300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    FormBoyutlandir(&form, 3, false);
    EXPECT_TRUE(form.isVisible()) << "new title-bar flags must not hide a showing form";
    EXPECT_EQ(form.windowFlags() & (kButtons | Qt::WindowTitleHint),
              (kButtons | Qt::WindowTitleHint) & ~Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.size(), QSize(screen.width() - bar - 5, screen.height() - bar - 20));
    EXPECT_EQ(form.minimumSize(), QSize(300, 200));

    // Sized before it first shows (as a form does while it is being created): taking the
    // maximise button away leaves it the platform's other buttons and its title.
    QWidget early;
    early.resize(300, 200);
    FormBoyutlandir(&early, 3, false);
    early.show();
    EXPECT_EQ(early.windowFlags() & (kButtons | Qt::WindowTitleHint),
              (kButtons | Qt::WindowTitleHint) & ~Qt::WindowMaximizeButtonHint);

    QWidget plain;
    plain.resize(300, 200);
    plain.show();
    FormBoyutlandir(&plain, 1, false);
    EXPECT_TRUE(plain.isVisible());
    EXPECT_EQ(plain.windowFlags() & kButtons, Qt::WindowFlags());
    EXPECT_TRUE(plain.windowFlags().testFlag(Qt::WindowTitleHint));
}

TEST(FormRoutines, TheMaximiseToggleOnlyMaximisesAFormThatHasTheButton) {
    MdiMain main;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.area));
    QMdiSubWindow *sub = main.child({300, 200});
    auto *button = new QPushButton(sub->widget());
    auto *action = new QAction(sub->widget());

    FormMinimizeMaximize(button);
    EXPECT_TRUE(sub->isMaximized());
    FormMinimizeMaximize(action);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->size(), QSize(300, 200)); // back as it was

    FormBoyutlandir(sub, 3, false); // no maximise button any more
    const QSize before = sub->size();
    FormMinimizeMaximize(button);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->size(), before);
    sub->showMaximized(); // maximised by the program: the toggle still brings it back
    FormMinimizeMaximize(button);
    EXPECT_FALSE(sub->isMaximized());

    // A window of its own with the platform's usual buttons has the maximise button; a dialog
    // has none.
    QWidget window;
    window.resize(300, 200);
    auto *inWindow = new QPushButton(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FormMinimizeMaximize(inWindow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }));
    FormMinimizeMaximize(inWindow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized(); }));
    QDialog dialog;
    auto *inDialog = new QPushButton(&dialog);
    dialog.show();
    FormMinimizeMaximize(inDialog);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isMaximized());

    FormMinimizeMaximize(nullptr); // nothing to toggle
}

namespace {

// A form with a panel on a page and a button to show the panel under.
struct PanelForm {
    PanelForm() {
        form.setObjectName(QStringLiteral("TK_SatisF"));
        form.resize(400, 300);
        page = new QWidget(&form);
        page->setGeometry(0, 0, 400, 250);
        panel = new QWidget(page);
        panel->setObjectName(QStringLiteral("PanelFiltre"));
        panel->setGeometry(7, 9, 220, 90);
        panel->hide();
        button = new QPushButton(QStringLiteral("Filtre"), &form);
        button->setGeometry(10, 260, 80, 25);
    }
    QRect buttonOnScreen() const { return {button->mapToGlobal(QPoint(0, 0)), button->size()}; }
    QWidget form;
    QWidget *page;
    QWidget *panel;
    QPushButton *button;
};

} // namespace

TEST(FormRoutines, PanelShownUnderAControlInAPopupOfTheGeneralComponent) {
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char *name;
        bool showTitle;
        QPoint formAt; // relative to the work area's top-left
    };
    const Case cases[] = {
        {"with its title", true, {40, 30}},
        {"without a title", false, {40, 30}},
        {"near the right edge", true, {area.width() - 120, 30}},
        {"near the bottom", false, {40, area.height() - 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TK_PanelPopupFormF> kept;
        {
            zbtest::ScriptedGenel genel;
            PanelForm f;
            f.form.move(area.topLeft() + c.formAt);
            f.form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
            TK_PanelPopupFormF *popup = PanelPopupGoster(genel.cmp, f.panel, f.button,
                                                         QStringLiteral("Filtre Seçenekleri"), c.showTitle);
            ASSERT_NE(popup, nullptr);
            kept = popup;
            EXPECT_TRUE(popup->isVisible());
            EXPECT_FALSE(popup->isModal());
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

            // The panel on the popup, under the header when it is shown.
            const int top = c.showTitle ? popup->ZBFormHeader1->height() + 1 : 1;
            EXPECT_EQ(f.panel->parentWidget(), popup);
            EXPECT_TRUE(f.panel->isVisible());
            EXPECT_EQ(f.panel->pos(), QPoint(0, top));
            EXPECT_EQ(popup->ZBFormHeader1->isVisible(), c.showTitle);
            EXPECT_EQ(popup->ZBFormHeader1->width(), f.panel->width());
            EXPECT_EQ(popup->ZBFormHeader1->Title(), QStringLiteral("Filtre Seçenekleri"));
            EXPECT_EQ(popup->size(), QSize(220, top + 90));

            // One pixel below the control at its left edge, kept 10 pixels inside the work area,
            // and above the control when it would cover it there.
            const QRect control = f.buttonOnScreen();
            const QRect g = popup->geometry();
            EXPECT_TRUE(area.contains(g)) << g.x() << "," << g.y();
            if (c.formAt.x() > area.width() / 2) {
                EXPECT_EQ(g.right(), area.right() - 10);
                EXPECT_EQ(g.top(), control.bottom() + 2);
            } else if (c.formAt.y() > area.height() / 2) {
                EXPECT_EQ(g.left(), control.left());
                EXPECT_EQ(g.bottom(), control.top() - 2);
            } else {
                EXPECT_EQ(g.topLeft(), QPoint(control.left(), control.bottom() + 2));
            }

            popup->close(); // gives the panel back, hidden
            EXPECT_EQ(f.panel->parentWidget(), f.page);
            EXPECT_TRUE(f.panel->isHidden());
            EXPECT_FALSE(kept.isNull()) << "closing only hides the popup";
        }
        EXPECT_TRUE(kept.isNull()) << "the popup goes with the general component";
    }
}

TEST(FormRoutines, GaugeOnTheStatusBarFromLeftToItsEndShowingTheStatement) {
    QMainWindow main;
    main.resize(640, 300);
    QStatusBar *bar = main.statusBar();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    for (const int left : {0, 230}) {
        SCOPED_TRACE(left);
        QWidget elsewhere;
        auto *gauge = new TZBProgress(&elsewhere);
        gauge->setForeColor(Qt::red);
        gauge->setPosition(40);
        gauge->hide();
        QString drawn;
        gauge->OnProgressChangeText = [&](TZBProgress *, QString &text) { drawn = text; };

        SBarProgressOlst(gauge, bar, left, QStringLiteral("Aktarılıyor %50... "));
        EXPECT_EQ(gauge->parentWidget(), bar);
        EXPECT_EQ(gauge->geometry(), QRect(left, 2, bar->width() - left, bar->height() - 2));
        EXPECT_EQ(gauge->Max(), 0.0);
        EXPECT_EQ(gauge->Position(), 0.0);
        EXPECT_EQ(gauge->ForeColor(), QColor(Qt::blue));
        EXPECT_EQ(gauge->Statement(), QStringLiteral("Aktarılıyor %50... "));
        EXPECT_TRUE(gauge->isVisible());
        gauge->grab();
        EXPECT_TRUE(drawn.startsWith(QStringLiteral("Aktarılıyor %50... "))) << drawn.toStdString();
        delete gauge;
    }
}

namespace {

// A home folder of our own: the developer tools keep their marker and their list of forms there.
class TempHome {
public:
    TempHome() : m_old(qgetenv("HOME")) { qputenv("HOME", m_dir.path().toLocal8Bit()); }
    ~TempHome() { qputenv("HOME", m_old); }
    QString path() const { return m_dir.path() + u'/'; }
    void markDeveloper() const {
        QDir().mkpath(QFileInfo(developerMarkerFile()).path());
        QFile marker(developerMarkerFile());
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// A list form that, told by the collection's event, notes what it saw.
class ListForm : public QWidget {
public:
    ListForm(zbtest::ScriptedGenel &genel, const QString &name, const QStringList &origins, QStringList *log)
        : m_genel(genel), m_log(log) {
        setObjectName(name);
        auto *tabs = new QTabWidget(this);
        tabs->addTab(new QWidget, QStringLiteral("Liste"));
        CreateFilterSortPage(genel.cmp, tabs, -1, nullptr);
        auto *frame = findChild<TFR_FiltreSiralama *>(QStringLiteral("FR_FilterSort1"));
        TZbLangComboBox *combo = frame->Combos[1];
        combo->clear();
        combo->addItem(QStringLiteral("Yok"));
        combo->addItems(origins);
        combo->SetFieldList(QStringList{QString()} + origins);
    }

protected:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User + kLanguageExtractionEvent)
            *m_log << objectName() + QStringLiteral(" quiet=") +
                          (m_genel.cmp.VeritabaniDilIslemi ? QStringLiteral("1") : QStringLiteral("0")) +
                          QStringLiteral(" list=") +
                          fileText1254(activeFormListFile())
                              .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                              .join(u',');
        return QWidget::event(e);
    }

private:
    zbtest::ScriptedGenel &m_genel;
    QStringList *m_log;
};

// The main window of a program with list forms opened from its menu.
struct ProgramMain {
    explicit ProgramMain(zbtest::ScriptedGenel &g) : genel(g) {
        main.setCentralWidget(area);
        main.resize(900, 700);
        QMenu *lists = main.menuBar()->addMenu(QStringLiteral("Listeler"));
        opener(lists, QStringLiteral("Cari Kartlar"), QStringLiteral("TK_CariListeF"),
               {QStringLiteral("CARI.ADI"), QStringLiteral("CARI.ÜNVAN"),
                QStringLiteral("OZELALANTANIM_1.ALAN")});
        // An item whose form fails to open: the walk goes on.
        QObject::connect(lists->addAction(QStringLiteral("Bozuk")), &QAction::triggered,
                         [] { throw std::runtime_error("açılamadı"); });
        lists->addAction(QStringLiteral("Bağlantısız")); // no handler: never clicked
        QMenu *stock = lists->addMenu(QStringLiteral("Stok"));
        opener(stock, QStringLiteral("Stok Kartları"), QStringLiteral("TK_StokListeF"),
               {QStringLiteral("STOK.KODU"), QStringLiteral("CARI.ADI"), QStringLiteral("TEK")});
        // An item that opens no form: nothing is collected for it.
        QObject::connect(main.menuBar()->addAction(QStringLiteral("Hakkında")), &QAction::triggered,
                         [this] { clicked << QStringLiteral("Hakkında"); });
        // The window list, rebuilt whenever a form opens.
        windows = main.menuBar()->addMenu(QStringLiteral("Pencere"));
        QObject::connect(area, &QMdiArea::subWindowActivated, [this] {
            windows->clear();
            for (QMdiSubWindow *w : area->subWindowList())
                QObject::connect(windows->addAction(w->widget()->objectName()), &QAction::triggered,
                                 [this] { clicked << QStringLiteral("pencere"); });
        });
        windows->addAction(QStringLiteral("(boş)"));
        QObject::connect(windows->actions().first(), &QAction::triggered,
                         [this] { clicked << QStringLiteral("pencere"); });
    }
    void opener(QMenu *menu, const QString &text, const QString &formName, const QStringList &origins) {
        QObject::connect(menu->addAction(text), &QAction::triggered, [=, this] {
            clicked << formName;
            QMdiSubWindow *sub = area->addSubWindow(new ListForm(genel, formName, origins, &seen));
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->show();
        });
    }
    zbtest::ScriptedGenel &genel;
    QMainWindow main;
    QMdiArea *area = new QMdiArea;
    QMenu *windows = nullptr;
    QStringList clicked;
    QStringList seen;
};

} // namespace

TEST(LanguageExtraction, EveryFormOfTheMenuAddsItsSortFieldsToAFreshSkeleton) {
    zbtest::TempProgramDir dir;
    TempHome home;
    home.markDeveloper();
    zbtest::ScriptedGenel genel;
    ProgramMain program(genel);
    program.main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.main));
    const QString skeleton = dir.file(QStringLiteral("Dil_Veritabani.txt"));
    ASSERT_TRUE(writeFileAtomic(skeleton, QByteArray("ESKI=old\r\n")));

    VeritabaniDilDosyasiCikarToplu(genel.cmp, skeleton, program.main.menuBar(), program.area);

    // Every item with a handler clicked once, in menu order; the forms told in turn while the
    // run is on, with the list of forms reached so far.
    // (The window list's item was taken away when the first form opened, so it is not clicked.)
    EXPECT_EQ(program.clicked, QStringList({QStringLiteral("TK_CariListeF"), QStringLiteral("TK_StokListeF"),
                                            QStringLiteral("Hakkında")}));
    EXPECT_EQ(program.seen,
              QStringList({QStringLiteral("TK_CariListeF quiet=1 list=TK_CariListeF"),
                           QStringLiteral("TK_StokListeF quiet=1 list=TK_CariListeF,TK_StokListeF")}));
    EXPECT_FALSE(genel.cmp.VeritabaniDilIslemi);
    EXPECT_TRUE(program.area->subWindowList().isEmpty()) << "every form is closed";
    EXPECT_EQ(fileText1254(activeFormListFile()), QStringLiteral("TK_CariListeF\r\nTK_StokListeF\r\n"));

    // The old skeleton is gone: one line per field and per table, in the order found, user fields
    // left out; written in the Turkish code page with CR LF.
    EXPECT_EQ(fileText1254(skeleton), QStringLiteral("CARI.ADI= \r\nCARI= \r\nCARI.ÜNVAN= \r\nSTOK.KODU= \r\n"
                                                     "STOK= \r\nTEK= \r\n"));
    QFile raw(skeleton);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("CARI.\xDCNVAN= "));
}

TEST(LanguageExtraction, WithoutTheDeveloperMarkerOnlyTheOldSkeletonGoes) {
    zbtest::TempProgramDir dir;
    TempHome home;
    zbtest::ScriptedGenel genel;
    ProgramMain program(genel);
    program.main.show();
    const QString skeleton = dir.file(QStringLiteral("Dil_Veritabani.txt"));
    ASSERT_TRUE(writeFileAtomic(skeleton, QByteArray("ESKI=old\r\n")));
    VeritabaniDilDosyasiCikarToplu(genel.cmp, skeleton, program.main.menuBar(), program.area);
    EXPECT_FALSE(QFileInfo::exists(skeleton));
    EXPECT_TRUE(program.clicked.isEmpty()) << "no form is opened";
    EXPECT_FALSE(QFileInfo::exists(activeFormListFile()));
    EXPECT_FALSE(genel.cmp.VeritabaniDilIslemi);
}

TEST(LanguageExtraction, ASkeletonThatCannotBeWrittenEndsTheRunWithTheFormsNoLongerQuiet) {
    zbtest::TempProgramDir dir;
    TempHome home;
    home.markDeveloper();
    zbtest::ScriptedGenel genel;
    ProgramMain program(genel);
    program.main.show();
    dir.writeBytes(QStringLiteral("dosya"), "not a folder");
    const QString skeleton = dir.file(QStringLiteral("dosya/Dil.txt"));
    EXPECT_THROW(VeritabaniDilDosyasiCikarToplu(genel.cmp, skeleton, program.main.menuBar(), program.area),
                 FileError);
    EXPECT_FALSE(genel.cmp.VeritabaniDilIslemi);
    EXPECT_EQ(program.clicked, QStringList{QStringLiteral("TK_CariListeF")}); // stopped at the first form
}
