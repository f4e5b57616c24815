// How the window ends: closed by the operator, or by a stop signal, which the job ends.
#include "uImportacao.h"

namespace {
// One line of an error's message (the client's own text may run over several).
QString OneLine(const std::exception& e) {
    return ExceptionMessage(e).split('\n', Qt::SkipEmptyParts).join("; ");
}
} // namespace

void Tfrm_Importacao::FormCloseQuery(QObject*, bool&) {
    // Disconnecting ends the destination transaction with a full commit: what a failed run
    // wrote after its last commit point is kept. A connection already lost (the engine shut down,
    // a server gone) has nothing left to commit or to detach: the window still closes, once the
    // operator is told what that cost. Any other failure (a full disk) keeps the window open.
    QStringList lost;
    for (TIBDatabase* db : {&DB_DESTINO, &DB_ORIGEM}) {
        try {
            db->SetConnected(false);
        } catch (const EIBError& e) {
            if (!e.IsConnectionLost()) throw;
            lost << TTarefa::ConexaoPerdida(db == &DB_DESTINO) << "(" + OneLine(e) + ")";
        }
    }
    if (!lost.isEmpty()) application_.Show(lost.join('\n'), TMsgIcon::Error);
}

void Tfrm_Importacao::StopBySignal(int signal) {
    // A box waiting for the operator is answered: nobody may be left to answer it. A job then
    // stops at its next row and ends the program from there.
    application_.MessageBoxes().CloseOpen();
    if (!Tarefa.Trabalhando()) Tarefa.EncerrarPorSinal(signal);
}
