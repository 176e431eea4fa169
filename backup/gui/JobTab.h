#pragma once

#include "DataSet.h"
#include "JobTables.h"

#include <QIcon>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QItemSelectionModel;
class QLineEdit;
class QListView;
class QMenu;
class QStandardItemModel;
class QTableView;

namespace zb::backup {

class WindowServices;

// A read-only list of jobs in one of four view styles: the report (a table with grid lines and
// columns), a list, small icons and large icons. One model and one selection serve every style,
// so switching keeps the items and the selection. Whole rows are selected.
class TJobListView : public QStackedWidget {
    Q_OBJECT
public:
    enum ViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
    Q_ENUM(ViewStyle)

    explicit TJobListView(const QStringList &captions, const QList<int> &widths, QWidget *parent = nullptr);

    ViewStyle viewStyle() const { return m_style; }
    void setViewStyle(ViewStyle style);

    void clear();
    // One item: the caption and the texts of the other columns, with the job image.
    void addItem(const QStringList &columns, const QIcon &icon);
    int count() const;
    QString caption(int row) const;
    QString text(int row, int column) const;
    int selectedRow() const; // -1 without a selection
    QString selectedCaption() const;
    void selectRow(int row); // -1 clears the selection

    QTableView *reportView() const { return m_table; }
    QListView *listView() const { return m_list; }
    QStandardItemModel *model() const { return m_model; }

signals:
    // A double click or Enter on an item.
    void itemActivated();
    void contextMenuRequested(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStandardItemModel *m_model;
    QItemSelectionModel *m_selection;
    QTableView *m_table;
    QListView *m_list;
    ViewStyle m_style = vsReport;
};

// One kind's page of the management window: the kind's jobs as its job file holds them (a list
// table of its own; the program's table stays the only copy that is saved), with the group
// filter, the incremental search by name and the view-style button. The three kinds are the same
// page, told apart by their kind; each part keeps the object name it has always had.
class TJobTab : public QWidget {
    Q_OBJECT
public:
    // styleMenu: the window's view-style menu, under the page's style button; jobIcon: the
    // picture of every job item.
    TJobTab(JobKind kind, WindowServices &services, QMenu *styleMenu, const QIcon &jobIcon,
            QWidget *parent = nullptr);

    // The page's caption on its tab.
    static QString captionOf(JobKind kind);

    JobKind kind() const { return m_kind; }
    TJobListView *view() const { return m_view; }
    QLineEdit *searchEdit() const { return m_search; }
    QComboBox *groupCombo() const { return m_group; }
    TMemTable *listTable() const { return m_listTable; }

    // Reloads the list from the job file; a non-empty name selects the first job whose name begins
    // with it. With refillGroups the group combo is refilled from the program's table and set to
    // "Hepsi", and the list then shows every job.
    void refresh(const QString &name, bool refillGroups);
    // The list shows the jobs of the group the combo shows ("<Yok>": those without a group; none
    // or "Hepsi": every job).
    void applyGroupFilter();
    // Fills the list from the list table through the group filter.
    void fill();
    // Selects the first job whose name begins with text (letter case ignored the Turkish way).
    void search(const QString &text);

signals:
    // Enter in the search edit, or a double click or Enter on a job: the job is to be opened.
    void openRequested();
    void contextMenuRequested(const QPoint &globalPos);

private:
    QString tr_(const QString &text) const;

    JobKind m_kind;
    WindowServices &m_services;
    QIcon m_jobIcon;
    TMemTable *m_listTable = nullptr;
    TJobListView *m_view = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_group = nullptr;
    std::function<bool(const TDataSet &, int)> m_filter;
};

// The fields of the list tables: name, group, description, source, target, active.
QList<FieldDef> listTableFields(JobKind kind);

} // namespace zb::backup
