#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zb {

// Thrown by the data-set layer for a misuse (unknown field, a value that does not fit its field,
// an operation in the wrong state). Callers that load untrusted values catch it per value.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

enum class FieldType { Boolean, Integer, Float, Currency, String, Date, Time, DateTime };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters, for String fields only
};

bool isDateTimeType(FieldType type);
bool isFloatType(FieldType type);

class TDataSet;

// One column of a data set, read and written on the current record (or on the edit buffer while
// the data set is in Edit or Insert state). A NULL value is an invalid QVariant. Date, Time and
// DateTime fields hold the day count since 30.12.1899 (see ZbDateTime.h).
class TField {
public:
    TField(TDataSet *owner, int index, FieldDef def);

    const QString &fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    int index() const { return m_index; }
    TDataSet *dataSet() const { return m_owner; }

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Number formats for views and edits (",0.00;-,0.00" / "0.00;-0.00"); kept, not applied here.
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &format) { m_editFormat = format; }

    bool isNull() const;
    QVariant value() const;
    void setValue(const QVariant &value); // converted to the field's type; throws DataSetError
    void clear();                         // sets NULL

    // Texts: Boolean "True"/"False", numbers with ".", Date "dd.MM.yyyy", Time "HH:mm:ss",
    // DateTime "dd.MM.yyyy HH:mm:ss"; NULL gives "".
    QString asString() const;
    void setAsString(const QString &text); // "" sets NULL; throws DataSetError on a bad text
    int asInteger() const;                 // NULL gives 0
    void setAsInteger(int value);
    bool asBoolean() const; // NULL gives false
    void setAsBoolean(bool value);
    double asFloat() const; // NULL gives 0
    void setAsFloat(double value);
    double asDateTime() const; // NULL gives 0
    void setAsDateTime(double value);

private:
    friend class DataSetTableModel;
    // The asString text of a value of the given type (NULL gives "").
    static QString textOf(FieldType type, const QVariant &value);
    void store(const QVariant &converted);

    TDataSet *m_owner;
    int m_index;
    FieldDef m_def;
    bool m_readOnly = false;
    QString m_displayFormat;
    QString m_editFormat;
};

// An in-memory table of typed records with a cursor, the Browse/Edit/Insert states and the
// hooks the forms rely on. Hooks are plain callables so that a caller can detach and re-attach
// them (as the job-table loader does); signals tell views and field links what changed.
class TDataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Hook = std::function<void(TDataSet &)>;

    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    // Structure: fields can be defined only while the data set is closed.
    void addField(const QString &name, FieldType type, int size = 0);
    void setFieldDefs(const QList<FieldDef> &defs);
    QList<FieldDef> fieldDefs() const;
    int fieldCount() const { return int(m_fields.size()); }
    TField *field(int index) const;
    TField *findField(const QString &name) const;   // case-blind over A-Z; nullptr when absent
    TField *fieldByName(const QString &name) const; // throws DataSetError when absent

    void open();
    void close(); // drops the records
    bool active() const { return m_state != State::Inactive; }
    void emptyTable(); // deletes every record; cancels a pending edit

    // Cursor. recNo() is 1-based and 0 for an empty table.
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const;
    void setRecNo(int recNo);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Moves to the first record whose field equals value (texts exactly, or case-blind over A-Z
    // when caseInsensitive); returns false and stays put when there is none.
    bool locate(const QString &fieldName, const QVariant &value, bool caseInsensitive = false);

    // Editing. Navigation and append/insert post a pending edit first, as the forms expect.
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    void append();
    void insert();
    void edit(); // on an empty table this inserts
    void post(); // runs beforePost (which may throw), stores the buffer, runs afterPost
    void cancel();
    void remove();          // deletes the current record (cancels an insert)
    void checkBrowseMode(); // collects the controls' values, then posts a modified edit

    // Values still held by data-aware controls. A control whose text is not yet in its field (a
    // time being typed, a number half typed) registers a handler; before a record is posted,
    // and before a navigation decides whether the edit is worth posting, every handler hands its
    // value to the field or throws to stop the post, so a record is never stored with a value
    // other than the one its control shows. Handlers of a destroyed owner are skipped.
    using UpdateRecordHandler = std::function<void()>;
    void addUpdateRecordHandler(const QObject *owner, UpdateRecordHandler handler);
    void removeUpdateRecordHandlers(const QObject *owner);
    void updateRecord(); // runs the handlers while in Edit or Insert state; may throw

    // Raw access for views: the value of a field in any stored record (not the edit buffer).
    QVariant storedValue(int row, int fieldIndex) const;

    // Control updates: while disabled, views and links are not told of changes; enabling again
    // sends one refresh.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    Hook onNewRecord;
    Hook afterInsert;
    Hook beforeEdit;
    Hook beforePost;
    Hook afterPost;
    Hook afterCancel;
    Hook beforeDelete;
    Hook afterDelete;
    Hook afterScroll;

signals:
    void layoutChanged();              // records added, removed, reordered or rewritten
    void currentChanged();             // cursor moved or state changed
    void fieldChanged(int fieldIndex); // a value of the current record changed

private:
    friend class TField;
    QVariant rawValue(int fieldIndex) const;
    void setRawValue(int fieldIndex, const QVariant &value);
    void requireActive() const;
    void scrolled();
    void notifyLayout();
    void notifyCurrent();
    void beginBuffer(State newState);
    void runHook(const Hook &hook);
    void finishInsertStart();

    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<QVector<QVariant>> m_rows;
    QVector<QVariant> m_buffer;
    State m_state = State::Inactive;
    int m_current = -1;  // index into m_rows; -1 when empty
    int m_insertAt = -1; // where an Insert record goes when posted
    bool m_bof = true;
    bool m_eof = true;
    int m_disableCount = 0;
    bool m_pendingLayout = false;
    bool m_pendingCurrent = false;
    bool m_modified = false; // a field of the buffer was set since edit/append/insert
    std::vector<std::pair<QPointer<const QObject>, UpdateRecordHandler>> m_updateRecordHandlers;
};

// The memory table the job tables use; the data set itself is already an in-memory table, the
// name keeps the distinction the loader makes ("empty it when it is a memory table").
class TMemTable : public TDataSet {
    Q_OBJECT
public:
    using TDataSet::TDataSet;
};

} // namespace zb
