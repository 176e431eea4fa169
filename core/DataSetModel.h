#pragma once

#include "DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

namespace zb {

// Shows the stored records of a data set as a table: one row per record, one column per chosen
// field (all fields when none are chosen). Display texts are the fields' asString texts; Boolean
// fields also give a check state. The model follows the data set's signals and stays quiet while
// the data set's controls are disabled.
class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetTableModel(TDataSet *dataSet, QObject *parent = nullptr);

    void setColumns(const QStringList &fieldNames, const QStringList &titles = {});
    TDataSet *dataSet() const { return m_dataSet; }
    int fieldIndexOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

private:
    void rebuild();

    QPointer<TDataSet> m_dataSet;
    QStringList m_fieldNames;
    QStringList m_titles;
    QVector<int> m_fieldIndexes;
    int m_rowCount = 0; // the row count the views were last told of
};

// Connects one field of a data set to an editing widget: tells the widget when the value to show
// changed, and writes the widget's value into the field (putting the data set into Edit state
// first). Data-aware controls own one.
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QObject *parent = nullptr);
    ~FieldDataLink() override;

    // Set by the control that owns the link when it can hold a value its field does not have
    // yet: called before the data set posts the record (TDataSet::updateRecord); it writes that
    // value into the field, or throws to stop the post.
    std::function<void()> onUpdateData;

    void setDataSet(TDataSet *dataSet);
    TDataSet *dataSet() const { return m_dataSet; }
    void setFieldName(const QString &name);
    QString fieldName() const { return m_fieldName; }
    TField *field() const; // nullptr when not connected, closed or no such field

    bool canModify() const; // connected, active and the field is not read-only
    bool editing() const;   // the data set is in Edit or Insert state
    bool edit();            // puts the data set into Edit state when needed; false when it cannot
    void setValueText(const QString &text); // edit() then field->setAsString(text)

signals:
    void dataChanged();    // the value to show changed (record moved, field changed, reloaded)
    void editingChanged(); // the data set's state changed

private:
    void reconnect();
    void refreshState();

    QPointer<TDataSet> m_dataSet;
    QPointer<TDataSet> m_registeredOn; // the data set holding this link's update handler
    QString m_fieldName;
    TDataSet::State m_lastState = TDataSet::State::Inactive;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace zb
