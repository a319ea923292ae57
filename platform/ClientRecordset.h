#pragma once
// An updatable recordset with a client-side cursor, in ADO's terms: opened on a query of one
// table, it reads the whole result into memory and writes every change back to that table at
// once (no batch): AddNew and Update insert a record, a change of fields followed by Update
// updates it, Delete deletes it.
//
// Rows are named by the table's primary key, which the query must select. The locking is
// optimistic, as ADO's client cursor does it: an update also asks that every changed field still
// holds the value it had when it was read (a null compared as a null), a delete asks only for the
// key; a statement that changes no row fails with DbError, so a change that another connection
// made meanwhile is never overwritten unseen. Every value travels as a bound parameter.
//
// "Update Resync" (ADO's property of that name, adResyncAll by default) decides what is read back
// after a write: with adResyncInserts or adResyncAutoIncrement an added record is read back by its
// new key (so it shows the key and the defaults that the database gave it), with adResyncUpdates
// a changed record is read back, with adResyncConflicts a record whose update or delete failed is
// read back and shows what the table holds then (or leaves the recordset when the table no longer
// holds it) before the failure reaches the caller.
//
// A control bound to the recordset follows it through the signals: a record added, changed or
// removed, and a new result. Records are also named by bookmarks, which stay with their record
// while records come and go.
#include "platform/AdoConnection.h"

#include <QObject>
#include <QVariant>
#include <QVector>

namespace zel {

// ADO's values of the settings.
enum CursorLocationEnum { adUseServer = 2, adUseClient = 3 };
enum CursorTypeEnum { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2,
                      adOpenStatic = 3 };
enum LockTypeEnum { adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3,
                    adLockBatchOptimistic = 4 };
enum ResyncEnum { adResyncNone = 0, adResyncAutoIncrement = 1, adResyncConflicts = 2, adResyncUpdates = 4,
                  adResyncInserts = 8, adResyncAll = 15 };
enum EditModeEnum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };

class ClientRecordset : public QObject
{
    Q_OBJECT
public:
    // ADO's numbers of the failures a caller may want to tell apart.
    static constexpr long kRowNotFound = -2147217864;   // the row changed or went since it was read
    static constexpr long kNotUpdatable = -2146825037; // read-only lock, or no table and key to write to
    static constexpr long kNoCurrentRecord = -2146825267;

    ClientRecordset();
    ~ClientRecordset() override;

    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location) { m_cursorLocation = location; }
    // The dynamic property "Update Resync" (ResyncEnum flags).
    int UpdateResync() const { return m_resync; }
    void setUpdateResync(int flags) { m_resync = flags; }

    // Runs the query on the connection and keeps its rows. options is ADO's command type
    // (-1: unspecified), kept for the record. Throws DbError (the recordset stays closed).
    void Open(const QString& source, const ConnectionPtr& cnn, int cursorType = adOpenForwardOnly,
              int lockType = adLockReadOnly, int options = -1);
    void Close();
    bool isOpen() const { return m_open; }
    QString Source() const { return m_source; }
    int LockType() const { return m_lockType; }
    int CursorType() const { return m_cursorType; }
    // The table that the changes go to and its key field (empty when the query gives none).
    QString baseTable() const { return m_table; }
    QString keyField() const { return m_key >= 0 ? m_fields.at(m_key).name : QString(); }

    // ---- fields ----
    int FieldCount() const { return int(m_fields.size()); }
    const FieldInfo& fieldInfo(int index) const { return m_fields.at(index); }
    // Without regard to case; -1 when missing.
    int fieldIndex(const QString& name) const;

    // ---- records and the current one ----
    int RecordCount() const { return int(m_records.size()); }
    bool EOF_() const { return m_pos >= RecordCount(); }
    bool BOF() const { return m_pos < 0 || m_records.isEmpty(); }
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // 1-based as in ADO; 0 when there is no current record.
    int AbsolutePosition() const { return EOF_() || m_pos < 0 ? 0 : m_pos + 1; }
    void setAbsolutePosition(int position);
    // The current record's bookmark; a bookmark makes its record current (DbError when gone).
    qint64 Bookmark() const;
    void setBookmark(qint64 bookmark);
    // Index (0-based) of the record with that bookmark; -1 when there is none.
    int indexOfBookmark(qint64 bookmark) const;
    qint64 bookmarkAt(int index) const { return m_records.at(index).bookmark; }
    // The bookmark of the record whose key field holds `key`; -1 when there is none.
    qint64 findKey(const QVariant& key) const;

    // The current record's value (the edited value while an edit is in progress). Throws
    // DbError when there is no current record.
    QVariant value(int field) const;
    QVariant value(const QString& name) const;
    QVariant OriginalValue(int field) const;
    // A record's stored value by index.
    QVariant valueAt(int index, int field) const { return m_records.at(index).values.at(field); }

    // ---- changes ----
    int EditMode() const { return m_editMode; }
    // A new record, current and empty, to be written by Update.
    void AddNew();
    // Sets a field of the current record (or of the new one); starts an edit.
    void setValue(int field, const QVariant& value);
    void setValue(const QString& name, const QVariant& value);
    // Writes the edit in progress to the table (nothing when none is). Throws DbError: the edit is
    // then dropped, and with adResyncConflicts the record shows what the table holds.
    void Update();
    void CancelUpdate();
    // Deletes the current record from the table and from the recordset. Throws DbError as Update.
    void Delete();
    // Reads the current record again from the table; it leaves the recordset when the table no
    // longer holds it. Throws DbError.
    void Resync();

signals:
    void recordAdded(qint64 bookmark);
    void recordChanged(qint64 bookmark);
    void recordRemoved(qint64 bookmark);
    void recordsetReset();

private:
    struct Record
    {
        qint64 bookmark = 0;
        QVector<QVariant> values;
    };
    void requireOpen() const;
    void requireCurrent() const;
    void requireUpdatable() const;
    QString column(int field) const;
    QVariant keyOf(const Record& r) const;
    // The record as the table holds it now, by key; false when the table holds none.
    bool readBack(const QVariant& key, QVector<QVariant>* values);
    // After a failed write: the record as the table holds it, or gone.
    void resyncAfterFailure(int index);
    void removeRecord(int index);

    ConnectionPtr m_cnn;
    QString m_source;
    QString m_table;
    QString m_selectList;
    QVector<FieldInfo> m_fields;
    int m_key = -1;
    QVector<Record> m_records;
    int m_pos = 0;
    qint64 m_nextBookmark = 1;
    bool m_open = false;
    int m_cursorLocation = adUseServer;
    int m_cursorType = adOpenForwardOnly;
    int m_lockType = adLockReadOnly;
    int m_options = -1;
    int m_resync = adResyncAll;
    int m_editMode = adEditNone;
    QVector<QVariant> m_edit;    // the edited values of the current or new record
    QVector<bool> m_changed;     // which fields were set in the edit
};

} // namespace zel
