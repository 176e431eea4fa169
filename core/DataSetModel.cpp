/*
 * Shows a data set's records to Qt item views and binds one field to a widget. Both follow the
 * data set's layoutChanged, currentChanged and fieldChanged signals. The table model answers them
 * with a full reset or a dataChanged for a row or a cell. It keeps m_rowCount so views see the row
 * count they were last told of. The field link re-emits dataChanged and editingChanged. It also
 * registers an update handler on its data set, and drops it when it moves to another data set or
 * is destroyed.
 */
#include "DataSetModel.h"

namespace zb {

// ---------------------------------------------------------------------------------------------
// DataSetTableModel

DataSetTableModel::DataSetTableModel(TDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet) {
    // Without a data set no signal is connected, but rebuild still runs so the chosen columns
    // exist with field index -1.
    if (dataSet) {
        // The data set tells of a change after it happened; the model keeps the row count it last
        // reported, so a view asking in between still sees a consistent table.
        connect(dataSet, &TDataSet::layoutChanged, this, [this] {
            beginResetModel();
            rebuild();
            endResetModel();
        });
        connect(dataSet, &TDataSet::currentChanged, this, [this] {
            // A currentChanged that comes with a different record count needs a reset. For
            // example, a posted append takes the stored count from 5 to 6 while the model still
            // reports 5.
            if (!m_dataSet || m_dataSet->recordCount() != m_rowCount) {
                beginResetModel();
                rebuild();
                endResetModel();
                return;
            }
            // A record being inserted has no stored row yet, so nothing is refreshed in Insert
            // state; otherwise the whole row of the current record is.
            const int row = m_dataSet->state() == TDataSet::State::Insert ? -1 : m_dataSet->recNo() - 1;
            if (row >= 0 && row < m_rowCount && !m_fieldIndexes.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(m_fieldIndexes.size()) - 1));
        });
        connect(dataSet, &TDataSet::fieldChanged, this, [this](int fieldIndex) {
            // The cell is signalled only in Edit state, where the current record has a stored row;
            // indexOf gives -1 for a field that has no column, and that is skipped.
            if (!m_dataSet || m_dataSet->state() != TDataSet::State::Edit)
                return;
            const int row = m_dataSet->recNo() - 1;
            const int column = int(m_fieldIndexes.indexOf(fieldIndex));
            if (row >= 0 && row < m_rowCount && column >= 0)
                emit dataChanged(index(row, column), index(row, column));
        });
        connect(dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            // Cleared here so rebuild takes the no-data-set branch: zero rows, and each chosen
            // column kept with index -1.
            m_dataSet = nullptr;
            rebuild();
            endResetModel();
        });
    }
    rebuild();
}

void DataSetTableModel::setColumns(const QStringList &fieldNames, const QStringList &titles) {
    beginResetModel();
    m_fieldNames = fieldNames;
    m_titles = titles;
    rebuild();
    endResetModel();
}

// Field names are resolved again on every reset, so columns chosen before the fields exist (or
// after the data set was redefined) find their fields.
void DataSetTableModel::rebuild() {
    m_fieldIndexes.clear();
    if (!m_dataSet) {
        // Each asked name keeps its column with no field, so headerData can still show the name.
        for (qsizetype i = 0; i < m_fieldNames.size(); ++i)
            m_fieldIndexes.append(-1);
        m_rowCount = 0;
        return;
    }
    if (m_fieldNames.isEmpty()) {
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            m_fieldIndexes.append(i);
    } else {
        for (const QString &name : m_fieldNames) {
            const TField *f = m_dataSet->findField(name);
            m_fieldIndexes.append(f ? f->index() : -1);
        }
    }
    m_rowCount = m_dataSet->recordCount();
}

int DataSetTableModel::fieldIndexOfColumn(int column) const {
    // A column out of range gives -1, the same as a column whose field was not found.
    return m_fieldIndexes.value(column, -1);
}

int DataSetTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_fieldIndexes.size());
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const {
    // Both counts are checked because the data set may have fewer records than the model last
    // reported before its layoutChanged arrives.
    if (!index.isValid() || !m_dataSet || index.row() >= m_rowCount ||
        index.row() >= m_dataSet->recordCount())
        return {};
    const int fieldIndex = fieldIndexOfColumn(index.column());
    if (fieldIndex < 0 || fieldIndex >= m_dataSet->fieldCount())
        return {};
    const FieldType type = m_dataSet->field(fieldIndex)->dataType();
    const QVariant value = m_dataSet->storedValue(index.row(), fieldIndex);
    switch (role) {
    case Qt::DisplayRole:
        // Display uses the field type's asString text; EditRole gives the raw stored variant, NULL
        // as an invalid QVariant.
        return TField::textOf(type, value);
    case Qt::EditRole:
        return value;
    case Qt::CheckStateRole:
        if (type == FieldType::Boolean)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // Only Integer and the float types are right-aligned; the other types take the view's
        // default alignment.
        if (type == FieldType::Integer || isFloatType(type))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_fieldIndexes.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A title set for the column wins; then the field's name; then the name asked for.
    const QString title = m_titles.value(section);
    if (!title.isEmpty())
        return title;
    const int fieldIndex = m_fieldIndexes[section];
    if (m_dataSet && fieldIndex >= 0 && fieldIndex < m_dataSet->fieldCount())
        return m_dataSet->field(fieldIndex)->fieldName();
    return m_fieldNames.value(section); // a column whose field is missing keeps the asked name
}

bool DataSetTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                      int role) {
    // Only horizontal titles for the display or edit role are stored; any other request returns
    // false.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= columnCount())
        return false;
    // Titles set here (by form translation, for example) stay until the columns are chosen again.
    while (m_titles.size() <= section)
        m_titles.append(QString());
    m_titles[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

// ---------------------------------------------------------------------------------------------
// FieldDataLink

FieldDataLink::FieldDataLink(QObject *parent) : QObject(parent) {}

FieldDataLink::~FieldDataLink() {
    // m_registeredOn is a QPointer, so a data set that is already destroyed is skipped.
    if (m_registeredOn)
        m_registeredOn->removeUpdateRecordHandlers(this);
}

void FieldDataLink::setDataSet(TDataSet *dataSet) {
    if (dataSet == m_dataSet)
        return;
    m_dataSet = dataSet;
    reconnect();
    refreshState();
    emit dataChanged();
}

void FieldDataLink::setFieldName(const QString &name) {
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    emit dataChanged();
}

TField *FieldDataLink::field() const {
    // A closed data set gives nullptr, so canModify and edit both fail while it is closed.
    if (!m_dataSet || !m_dataSet->active() || m_fieldName.isEmpty())
        return nullptr;
    return m_dataSet->findField(m_fieldName);
}

bool FieldDataLink::canModify() const {
    const TField *f = field();
    return f && !f->readOnly();
}

bool FieldDataLink::editing() const {
    return m_dataSet && m_dataSet->isEditing();
}

bool FieldDataLink::edit() {
    if (!canModify())
        return false;
    if (!m_dataSet->isEditing())
        m_dataSet->edit();
    // Returns the data set's actual state rather than assuming edit() entered Edit or Insert.
    return m_dataSet->isEditing();
}

void FieldDataLink::setValueText(const QString &text) {
    if (!edit())
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(m_fieldName));
    // setAsString throws DataSetError on a text the field cannot take; "" stores NULL.
    field()->setAsString(text);
}

void FieldDataLink::reconnect() {
    // The old connections and handler are dropped first, so the link never answers to two data
    // sets.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_registeredOn)
        m_registeredOn->removeUpdateRecordHandlers(this);
    m_registeredOn = m_dataSet;
    if (!m_dataSet)
        return;
    TDataSet *ds = m_dataSet;
    // onUpdateData runs only while the field resolves, so a link with no field, or on a closed
    // data set, hands nothing over.
    ds->addUpdateRecordHandler(this, [this] {
        if (onUpdateData && field())
            onUpdateData();
    });
    m_connections << connect(ds, &TDataSet::currentChanged, this, [this] {
        refreshState();
        emit dataChanged();
    });
    m_connections << connect(ds, &TDataSet::layoutChanged, this, [this] {
        refreshState();
        emit dataChanged();
    });
    m_connections << connect(ds, &TDataSet::fieldChanged, this, [this](int fieldIndex) {
        const TField *f = field();
        if (f && f->index() == fieldIndex)
            emit dataChanged();
    });
    m_connections << connect(ds, &QObject::destroyed, this, [this] {
        m_dataSet = nullptr;
        // The connections died with their sender, so the list is only emptied; refreshState then
        // reports Inactive.
        m_connections.clear();
        refreshState();
        emit dataChanged();
    });
}

void FieldDataLink::refreshState() {
    const TDataSet::State state = m_dataSet ? m_dataSet->state() : TDataSet::State::Inactive;
    // editingChanged fires only on a real change. For example, a scroll that keeps the data set in
    // Browse emits nothing.
    if (state == m_lastState)
        return;
    m_lastState = state;
    emit editingChanged();
}

} // namespace zb
