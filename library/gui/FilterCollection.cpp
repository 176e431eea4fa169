/*
 * Collects, clears and guards the filter edits of a list form. FFormSQLKodAktar and FFormTemizle
 * go over every component the form owns, through its frames, and keep only widgets whose
 * F_FiltreGrubu matches the group. FFormFiltreBasla and FFormFiltreBitir are meant to bracket a
 * filtered query: the first shows an indicator and disables the form and its actions, and the
 * second undoes both. ZbAbort ends such a run early by calling FFormFiltreBitir and throwing
 * SilentAbort. FFormYetkiliDuzenle hides a tab page and the grid's audit columns from users the
 * component does not authorise.
 */
#include "FilterCollection.h"

#include "GridRoutines.h"
#include "SilentAbort.h"
#include "ZBRXDBGrid.h"
#include "ZbAdQuery.h"
#include "ZbFiltreEdits.h"
#include "ZbGenel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zb {

// The panel is sized here, before it is placed, because FFormFiltreBasla centres it using this
// width and height.
TPanelFiltreA::TPanelFiltreA(QWidget *AOwner, TZbGenelCmp *ZbGenelA) : QFrame(AOwner), ZbGenel(ZbGenelA) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    resize(300, 74);
    Label1 = new QLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    Label1->setAlignment(Qt::AlignCenter);
    QFont font = Label1->font();
    font.setPointSize(14);
    Label1->setFont(font);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    Label1->setPalette(palette);
    Label1->setWordWrap(true);
}

bool FiltreGrubuUygun(const QObject *Component, const QString &FiltreGrubu) {
    if (!Component || !Component->isWidgetType())
        return false;
    // indexOfProperty finds only properties declared in the class's meta-object, so a dynamic
    // property set with setProperty does not make a widget a filter control.
    if (Component->metaObject()->indexOfProperty("F_FiltreGrubu") < 0)
        return false;
    // The group is trimmed first, so a group of only spaces matches every filter control as well.
    if (FiltreGrubu.trimmed().isEmpty())
        return true;
    return Component->property("F_FiltreGrubu").toString() == FiltreGrubu;
}

namespace {
// Only the four filter edit types give a fragment; any other matching widget gives an empty string
// and is skipped by the caller.
QString fragmentOf(QObject *c, const QString &FiltreGrubu) {
    if (auto *e = qobject_cast<TZbFiltreEdit *>(c))
        return e->GetFilterCode(QString(), FiltreGrubu);
    if (auto *e = qobject_cast<TZbFiltreDateEdit *>(c))
        return e->GetFilterCode(QString(), FiltreGrubu);
    if (auto *e = qobject_cast<TZbFiltreCalcEdit *>(c))
        return e->GetFilterCode(QString(), FiltreGrubu);
    if (auto *e = qobject_cast<TZbFiltreTimeEdit *>(c))
        return e->GetFilterCode(QString(), FiltreGrubu);
    return {};
}

void addSqlLine(TZbAdQuery *Ds, const QString &line) {
    QString sql = Ds->SQL();
    // A separator is added only when the existing text does not already end a line. For example,
    // "WHERE 1=1" becomes "WHERE 1=1\r\n<line>\r\n", while text ending in "\r\n" gets just
    // "<line>\r\n".
    if (!sql.isEmpty() && !sql.endsWith(u'\n'))
        sql += QStringLiteral("\r\n");
    Ds->setSQL(sql + line + QStringLiteral("\r\n"));
}
} // namespace

QString FFormSQLKodAktar(TZbAdQuery *Ds, QObject *Form, const QString &FiltreGrubu) {
    QString result;
    // Fragments come in the order ownedComponentsThroughFrames yields the components, and that
    // order is the order of the SQL lines.
    for (QObject *c : ownedComponentsThroughFrames(Form)) {
        if (!FiltreGrubuUygun(c, FiltreGrubu))
            continue;
        const QString fragment = fragmentOf(c, FiltreGrubu);
        // An edit with nothing entered gives a blank fragment and adds no line.
        if (fragment.trimmed().isEmpty())
            continue;
        if (Ds)
            addSqlLine(Ds, fragment);
        else
            result += fragment + QStringLiteral("\r\n");
    }
    return result;
}

void FFormTemizle(QObject *Form, const QString &FiltreGrubu) {
    // The cast to QWidget below is sound because FiltreGrubuUygun has already rejected anything
    // that is not a widget.
    for (QObject *c : ownedComponentsThroughFrames(Form)) {
        // The edit's own state counts: an enabled edit in a disabled box is still cleared. (Qt marks
        // every child of a disabled widget disabled; only the widget switched off itself is forced.)
        if (!FiltreGrubuUygun(c, FiltreGrubu) ||
            static_cast<QWidget *>(c)->testAttribute(Qt::WA_ForceDisabled))
            continue;
        if (auto *text = qobject_cast<TZbFiltreEdit *>(c))
            text->clear();
        else if (auto *date = qobject_cast<TZbFiltreDateEdit *>(c))
            date->SetDate(0);
        else if (auto *time = qobject_cast<TZbFiltreTimeEdit *>(c))
            time->SetTime(1.0);
        else if (auto *number = qobject_cast<TZbFiltreCalcEdit *>(c))
            number->SetValue(0); // 0 asks for nothing, as an empty edit does
    }
}

// A control without the property counts as not customised.
bool ZbFiltreCompCustomized(const QObject *Control) {
    if (!Control || Control->metaObject()->indexOfProperty("F_Customized") < 0)
        return false;
    return Control->property("F_Customized").toBool();
}

void ActionListEnabled(TActionList *ActLst, bool Enabled) {
    if (!ActLst)
        return;
    // Hidden actions keep their enabled state in both directions.
    for (QAction *a : ActLst->actions())
        if (a->isVisible())
            a->setEnabled(Enabled);
}

void FFormFiltreBasla(TZbGenelCmp &Genel, QWidget *Form, TActionList *ActList, const QString &Mesaj) {
    try {
        const QString text = Mesaj.isEmpty() ? Genel._(QStringLiteral("Lütfen Bekleyiniz...")) : Mesaj;
        // With K_FiltreForm set, a form already showing only gets its text changed, and the form
        // and actions are disabled only when it is first shown.
        if (QWidget *k = Genel.K_FiltreForm) {
            if (auto *label = k->findChild<QLabel *>(QStringLiteral("RxLabel1")))
                label->setText(text);
            if (!k->isVisible()) {
                if (Form)
                    Form->setEnabled(false);
                ActionListEnabled(ActList, false);
                k->show();
            }
        } else if (Form) {
            // A panel already on the form is not duplicated; the form and actions are still
            // disabled on every call.
            if (!ownedComponent(Form, QStringLiteral("PanelFILTRE"))) {
                auto *panel = new TPanelFiltreA(Form, &Genel);
                panel->hide();
                panel->setObjectName(QStringLiteral("PanelFILTRE"));
                // Example: on an 800 x 600 form the 300 x 74 panel goes to (250, 263).
                panel->move((Form->width() - panel->width()) / 2, (Form->height() - panel->height()) / 2);
                panel->show();
                panel->raise();
                panel->Label1->setText(text);
            }
            Form->setEnabled(false);
            ActionListEnabled(ActList, false);
        }
        // The events are processed so the indicator paints before the caller starts its
        // long-running query.
        QCoreApplication::processEvents();
    } catch (...) {
        // A failed indicator never stops the filter run.
    }
}

void FFormFiltreBitir(TZbGenelCmp &Genel, QWidget *Form, TActionList *ActList) {
    try {
        if (QWidget *k = Genel.K_FiltreForm) {
            if (Form)
                Form->setEnabled(true);
            ActionListEnabled(ActList, true);
            k->close();
        } else {
            if (Form) {
                // ownedComponent returns the first match, so the loop deletes one panel per pass
                // until none named PanelFILTRE is left.
                while (QObject *panel = ownedComponent(Form, QStringLiteral("PanelFILTRE")))
                    delete panel;
            }
            ActionListEnabled(ActList, true);
            if (Form)
                Form->setEnabled(true);
        }
        if (Form)
            Genel.ThemeControlRefresh(Form);
        QCoreApplication::processEvents();
    } catch (...) {
    }
}

void ZbAbort(TZbGenelCmp &Genel, QWidget *Form, TActionList *ActionList, TZbAdQuery *Ds) {
    FFormFiltreBitir(Genel, Form, ActionList);
    // enableControls is repeated until controlsDisabled reports false, so the data set's controls
    // end enabled before the abort is thrown.
    if (Ds)
        while (Ds->controlsDisabled())
            Ds->enableControls();
    // SilentAbort leaves the caller's code and shows no message.
    throw SilentAbort();
}

bool YetkilimiFunc(const TZbGenelCmp &Genel) {
    return Genel.Yetkili() || Genel.YetkiliDuzeyi();
}

void FFormYetkiliDuzenle(TZbGenelCmp &Genel, QWidget *TabSheet, TZBRXDBGrid *Grid) {
    const bool yetkili = YetkilimiFunc(Genel);
    if (TabSheet) {
        // The loop walks up the ancestors, because the page's direct parent is the tab widget's
        // inner stack, not the QTabWidget itself.
        for (QWidget *p = TabSheet->parentWidget(); p; p = p->parentWidget()) {
            if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
                const int index = tabs->indexOf(TabSheet);
                if (index >= 0)
                    tabs->setTabVisible(index, yetkili);
                // The walk stops at the first tab widget, even when the page is not one of its
                // pages.
                break;
            }
        }
    }
    // Audit columns are only hidden here; for authorised users the grid is left as it is.
    if (!yetkili && Grid) {
        GriddeAlanSakla(Grid, QStringLiteral("KAYDEDEN"), false);
        GriddeAlanSakla(Grid, QStringLiteral("DEGISTIREN"), false);
        GriddeAlanSakla(Grid, QStringLiteral("DEGISTIRME_TARIHI"), false);
    }
}

} // namespace zb
