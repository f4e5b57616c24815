/*
 * Implements the connection and transaction components. Open attaches with the DatabaseName file
 * and the Params list, and the connection is closed only after its close handlers, cached
 * statements and per-job trigger decisions are let go and every registered transaction is ended.
 * Each SQL text is prepared once. Execute checks for a stop request, starts the transaction and
 * tells the observer before it runs the statement. Transactions register with their database when
 * built and unregister when destroyed, which lets CloseEnding reach each one. Insert and change
 * notices go out to every write listener.
 */
#include "IBDatabase.h"

#include "Errors.h"
#include "NamedErrors.h"

#include <algorithm>

TIBDatabase::TIBDatabase(QString name) : name_(std::move(name)) {}

TIBDatabase::~TIBDatabase() {
    try {
        Close();
    } catch (...) {
        // Nothing can be reported while the form is being destroyed.
    }
}

QString TIBDatabase::Param(const QString& key) const {
    for (const QString& p : Params)
        if (p.startsWith(key + '=', Qt::CaseInsensitive)) return p.mid(key.size() + 1);
    return {};
}

void TIBDatabase::SetConnected(bool on) {
    if (on)
        Open();
    else
        Close();
}

void TIBDatabase::Open() {
    if (Connected()) return;
    try {
        attachment_.Attach(DatabaseName, Param("user_name"), Param("password"), Param("lc_ctype"),
                           !Params.contains("no_garbage_collect", Qt::CaseInsensitive));
    } catch (const EIBError& e) {
        // The client's failure is raised again, named for the file being opened.
        throw NamedForAttach(e, DatabaseName); // a file of another on-disk structure says so
    }
}

std::unique_ptr<FbAttachment> TIBDatabase::AttachAgain(const QString& charset) {
    auto again = std::make_unique<FbAttachment>();
    again->Attach(DatabaseName, Param("user_name"), Param("password"), charset,
                  !Params.contains("no_garbage_collect", Qt::CaseInsensitive));
    return again;
}

void TIBDatabase::EnsureConnected() {
    Open();
}

bool TIBDatabase::ConnectionLost() {
    if (!Connected()) return false;
    try {
        attachment_.Ping();
    } catch (const EIBError& e) {
        // Any other failure of the ping counts as a live connection, so this returns false.
        return e.IsConnectionLost();
    }
    return false;
}

void TIBDatabase::Close() {
    CloseEnding(true);
}

void TIBDatabase::CloseRollingBack() {
    CloseEnding(false);
}

void TIBDatabase::CloseEnding(bool commit) {
    if (!Connected()) return;
    // Components and cached statements go before the attachment detaches, since each statement
    // refers to it.
    for (auto& [owner, close] : closeHandlers_)
        close();
    statements_.clear();
    triggers_.reset();
    // The counter changes so that components drop any RETURNING decision they kept.
    ++decisionsLetGo_;
    defaulted_.clear();
    // Only the first failure is kept. Every other transaction is still ended and the attachment
    // detaches before that failure is raised again.
    std::exception_ptr failure;
    for (TIBTransaction* tr : transactions_) {
        if (!tr->InTransaction()) continue;
        try {
            if (commit) {
                tr->Commit();
                if (observer_) observer_->Committed(false);
            } else {
                tr->Rollback();
            }
        } catch (...) {
            // The connection must still close: what could not be committed is rolled back.
            if (!failure) failure = std::current_exception();
            try {
                tr->Rollback();
            } catch (...) {
            }
        }
    }
    attachment_.Detach();
    if (failure) std::rethrow_exception(failure);
}

FbStatement& TIBDatabase::Prepare(const QString& sql, TIBTransaction& tr) {
    auto it = statements_.find(sql);
    // A cached statement is returned whatever `tr` is. A new one starts `tr` first, because
    // preparing needs its transaction.
    if (it != statements_.end()) return **it;
    tr.EnsureStarted();
    auto st = std::make_shared<FbStatement>(attachment_, tr.Handle(), sql);
    statements_.insert(sql, st);
    return *st;
}

void TIBDatabase::Execute(FbStatement& st, TIBTransaction& tr, std::span<const TValue> params) {
    CheckStop();
    tr.EnsureStarted();
    if (observer_) observer_->Executed(st.Sql(), params);
    try {
        st.Execute(tr.Handle(), params);
    } catch (const EIBError& e) {
        // A read-only database is reported under the file's name; any other failure passes through
        // unchanged.
        if (e.Has(isc_read_only_database)) throw NamedForFile(e, FileOf(*this));
        throw;
    }
}

void TIBDatabase::AddCloseHandler(const void* owner, std::function<void()> close) {
    closeHandlers_.emplace_back(owner, std::move(close));
}

void TIBDatabase::RemoveCloseHandler(const void* owner) {
    std::erase_if(closeHandlers_, [owner](const auto& h) { return h.first == owner; });
}

void TIBDatabase::RemoveWriteListener(TTableWriteListener* l) {
    std::erase(writeListeners_, l);
}

void TIBDatabase::RowInserted(const QString& table, const QStringList& columns,
                              std::span<const TValue> values) {
    for (TTableWriteListener* l : writeListeners_)
        l->RowInserted(table, columns, values);
}

void TIBDatabase::TableChanged(const QString& table) {
    for (TTableWriteListener* l : writeListeners_)
        l->TableChanged(table);
}

void TIBDatabase::RemoveTransaction(TIBTransaction* tr) {
    std::erase(transactions_, tr);
}

TIBTransaction::TIBTransaction(QString name, TIBDatabase& db) : name_(std::move(name)), db_(db) {
    // Registering lets CloseEnding end this transaction. The destructor unregisters it, so the
    // database keeps no pointer to a destroyed transaction.
    db_.AddTransaction(this);
}

TIBTransaction::~TIBTransaction() {
    db_.RemoveTransaction(this);
}

void TIBTransaction::EnsureStarted() {
    if (handle_.Active()) return;
    // Connecting first lets the first component to need a transaction reopen a closed database.
    db_.EnsureConnected();
    handle_.Start(db_.Attachment());
}

void TIBTransaction::CommitRetaining() {
    // The stop is checked before the transaction can start or anything is committed.
    db_.CheckStop();
    EnsureStarted();
    db_.ExecuteCommit(*this, [this] {
        // Told last, right before the commit itself: nothing in between can stop it.
        if (TWriteJournal* journal = db_.Journal()) journal->Committing();
        handle_.CommitRetaining();
    });
    if (db_.Observer()) db_.Observer()->Committed(true);
}

void TIBTransaction::Commit() {
    // Commit and Rollback do nothing on a transaction that is not running.
    if (handle_.Active()) handle_.Commit();
}

void TIBTransaction::Rollback() {
    if (handle_.Active()) handle_.Rollback();
}
