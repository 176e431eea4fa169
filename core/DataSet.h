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
#include <utility>
#include <vector>

namespace zb {

// Thrown by the data-set layer for a misuse (unknown field, a value that does not fit its field,
// an operation in the wrong state). Callers that load untrusted values catch it per value.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// SmallInt, Integer and LargeInt hold 16, 32 and 64-bit integers; String and WideString hold
// texts of at most `size` characters, Memo texts of any length and Blob bytes (a QByteArray).
// TimeStamp is the SQL time-stamp field a database query gives; it holds what DateTime holds and is
// told apart so that routines can convert it to another field class.
enum class FieldType {
    Boolean,
    Integer,
    Float,
    Currency,
    String,
    Date,
    Time,
    DateTime,
    SmallInt,
    LargeInt,
    WideString,
    Memo,
    Blob,
    TimeStamp
};

struct FieldDef {
    FieldDef() = default;
    FieldDef(QString fieldName, FieldType fieldType = FieldType::String, int fieldSize = 0,
             QString fieldOrigin = {})
        : name(std::move(fieldName)), type(fieldType), size(fieldSize), origin(std::move(fieldOrigin)) {}
    QString name;
    FieldType type = FieldType::String;
    int size = 0;   // characters, for String and WideString fields only
    QString origin; // where a query's column comes from: "ALIAS.COLUMN" or "TABLE.COLUMN"
};

bool isDateTimeType(FieldType type);
bool isFloatType(FieldType type);
bool isIntegerType(FieldType type); // SmallInt, Integer, LargeInt
bool isTextType(FieldType type);    // String, WideString, Memo

// A number shown by a display pattern of the original platform (",0.00", "#,##0.###", "0 TL"):
// "0" digits always shown, "#" only when not zero, "," groups thousands; the user sees a decimal
// comma and a thousands dot. Only the pattern's positive part (before ";") is used.
QString formatNumber(double value, const QString &format);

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

    // Where the column comes from ("ALIAS.COLUMN"); empty for fields of a memory table.
    const QString &origin() const { return m_def.origin; }
    void setOrigin(const QString &origin) { m_def.origin = origin; }
    // The column name the origin names (the part after the last "."), else the field name.
    QString originColumn() const;
    // The caption a list or message shows for the field; the field name unless set.
    QString displayLabel() const { return m_displayLabel.isEmpty() ? fieldName() : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    // Formats of the shown and the edited text: for numbers a pattern such as "#,##0.00" (digits
    // after the "." are kept, a "," groups thousands), for dates one such as "dd.mm.yyyy hh:nn".
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &format) { m_editFormat = format; }
    // The text a control shows (display format applied, decimal comma) and the text it edits.
    QString displayText() const;
    QString editText() const;
    // The text a control shows for a value of this field in any record (a grid's other rows).
    QString displayTextOf(const QVariant &value) const;
    // Characters a column needs to show the field; by type unless set.
    int displayWidth() const;
    void setDisplayWidth(int width) { m_displayWidth = width; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // A required field must hold a value when its record is posted.
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // Part of the key that identifies a record when cached updates are written back.
    bool inKey() const { return m_inKey; }
    void setInKey(bool inKey) { m_inKey = inKey; }
    // The value before the current edit: the stored value while the record is edited, NULL for a
    // record being inserted, and with cached updates the value the record had when it was read.
    QVariant oldValue() const;

    bool isNull() const;
    QVariant value() const;
    void setValue(const QVariant &value); // converted to the field's type; throws DataSetError
    void clear();                         // sets NULL

    // Texts: Boolean "True"/"False", numbers with ".", Date "dd.MM.yyyy", Time "HH:mm:ss",
    // DateTime "dd.MM.yyyy HH:mm:ss"; NULL gives "".
    QString asString() const;
    // The asString text of a value of the given type (NULL gives "").
    static QString textOf(FieldType type, const QVariant &value);
    void setAsString(const QString &text); // "" sets NULL; throws DataSetError on a bad text
    int asInteger() const;                 // NULL gives 0
    void setAsInteger(int value);
    bool asBoolean() const; // NULL gives false
    void setAsBoolean(bool value);
    double asFloat() const; // NULL gives 0
    void setAsFloat(double value);
    double asDateTime() const; // NULL gives 0
    void setAsDateTime(double value);
    qint64 asLargeInt() const; // NULL gives 0
    void setAsLargeInt(qint64 value);
    QByteArray asBytes() const; // the bytes of a Blob (a text field gives its UTF-8)
    void setAsBytes(const QByteArray &bytes);

private:
    friend class DataSetTableModel;
    void store(const QVariant &converted);

    QString formatted(const QString &format) const;
    QString formattedValue(const QVariant &value, const QString &format) const;

    TDataSet *m_owner;
    int m_index;
    FieldDef m_def;
    bool m_readOnly = false;
    QString m_displayLabel;
    QString m_displayFormat;
    QString m_editFormat;
    int m_displayWidth = -1;
    bool m_visible = true;
    bool m_required = false;
    bool m_inKey = false;
};

// Options of the locate on several keys.
enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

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
    // The same on several keys: fieldNames separated by ";" (blanks around names ignored), one
    // value per name. With PartialKey a text matches when it begins with the value.
    bool locate(const QString &fieldNames, const QVariantList &values, LocateOptions options);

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

    // Cached updates: while on, every posted and deleted record is remembered with the values it
    // had when it was read, until commitUpdates() forgets the log (after the changes reached the
    // database) or cancelUpdates() puts the records back as they were read. Switching it on or off
    // forgets the log.
    enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
    struct DeletedRecord {
        QVector<QVariant> original;
    };
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on);
    bool updatesPending() const;
    UpdateStatus updateStatus(int row) const; // row 0-based
    QVector<QVariant> originalValues(int row) const;
    QVector<QVariant> currentValues(int row) const;
    const std::vector<DeletedRecord> &deletedRecords() const { return m_deleted; }
    void commitUpdates();
    void cancelUpdates();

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

protected:
    // Set while a subclass fills the table with records as read: they are not user changes.
    bool m_loadingRows = false;

private:
    friend class TField;
    struct RowChange {
        UpdateStatus status = UpdateStatus::Unmodified;
        QVector<QVariant> original;
    };
    QVariant rawValue(int fieldIndex) const;
    QVariant oldRawValue(int fieldIndex) const;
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
    std::vector<RowChange> m_changes; // one per row, in step with m_rows
    std::vector<DeletedRecord> m_deleted;
    bool m_cachedUpdates = false;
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

Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

} // namespace zb
