#pragma once
// What the sale and current-account steps of one run share. The legacy customers, read once per
// run, tell whose a destination customer code is: the customer step gives a customer the number
// its legacy code reduces to, and a later legacy code reducing to the same number is refused, so a
// sale or an entry must never follow its code to another customer's record. The legacy sales the
// header half met, with what became of each, let their items and entries follow their own sale
// (not another establishment's header of the same number, nor a header of another legacy number
// that reduces to the same).

#include "Values.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TDataSet;
class TField;

// A legacy code the destination holds as a number (blanks around it are no part of it). NULL,
// blank or not a whole number: none, and `motivo` names the field and the value as read.
std::optional<int> CodigoLegado(const TField& campo, const QString& nome, QString& motivo);

// A legacy customer code as a destination customer, or why it is none (the row is left out).
struct TClienteResolvido {
    std::optional<int> codigo;
    QString motivo;
};

// A destination sale header.
struct TCabecalho {
    int chave;
    int vendedor; // 0 when it has none
};

class TVendasDaTarefa {
public:
    // --- customers -----------------------------------------------------------------------------
    bool ClientesLidos() const { return clientesLidos_; }
    // Takes the legacy customers from an open set holding CLI_CODIGO and CLI_DESCRICAO in the
    // customer step's order; each name as that step writes it, cut to `tamanhoNome`. A set without
    // the names (they could not be read) leaves the order alone to say whose a number is.
    void LerClientes(TDataSet& origem, int tamanhoNome);
    // The destination customer of the legacy code `codigo` (read as the number `numero`).
    // `nomeNoDestino` gives the stored name of a destination code (none: no such customer); it is
    // asked once per code and run. `etapaDeClientes`: the customer step ran in this job.
    TClienteResolvido Cliente(const QString& codigo, int numero,
                              const std::function<std::optional<QString>(int)>& nomeNoDestino,
                              bool etapaDeClientes);

    // --- sales of the header half ----------------------------------------------------------------
    // One legacy sale (establishment, number, emission) and what became of it.
    struct Dia {
        TDateTime emissao;
        std::optional<TCabecalho> cabecalho; // written, or already there
        QString motivo;                      // why it has none
        bool falhou = false;                 // its row failed: its dependants are left out
    };
    // The sales of one establishment and number, in the order met; `numero` is the legacy number
    // (blanks around it removed) of the first, which owns the destination number.
    struct Venda {
        QString numero;
        std::vector<Dia> dias;
    };
    // The sales met of an establishment and number, or nullptr.
    const Venda* Vendas(int estabelecimento, int numero) const;
    Venda& VendasDe(int estabelecimento, int numero, const QString& numeroLegado);
    // The sale of that day among them: the emission equal to `emissao`, else the first whose day
    // is that of `emissao` when `doDia`, else none.
    static const Dia* DoDia(const Venda& v, TDateTime emissao, bool doDia);
    // A sale whose establishment or number could not be read: its dependants name it.
    void Falhou(const QString& estabelecimento, const QString& numero, const QString& motivo);
    const QString* FalhaDe(const QString& estabelecimento, const QString& numero) const;
    // A legacy sale whose number reduces to another's of its establishment: it has no header, and
    // what names it by its own number text is not taken for the other.
    void Reduzida(int estabelecimento, const QString& numero) {
        reduzidas_.insert(Texto(estabelecimento, numero));
    }
    bool EhReduzida(int estabelecimento, const QString& numero) const {
        return reduzidas_.contains(Texto(estabelecimento, numero));
    }
    // A header key given to a legacy sale of this run: never taken for another one.
    void Cabecalho(int chave) { chaves_.insert(chave); }
    bool DaTarefa(int chave) const { return chaves_.contains(chave); }

private:
    struct ClienteDaOrigem {
        QString codigo; // blanks around it removed
        QString nome;   // as the customer step writes it
    };
    bool clientesLidos_ = false;
    bool semNomes_ = false;
    std::vector<ClienteDaOrigem> clientes_;
    QHash<QString, int> porCodigo_;          // the first legacy row of a code
    QHash<int, std::vector<int>> porNumero_; // rows the customer step would write, by number
    QHash<int, std::optional<QString>> noDestino_;

    QHash<qint64, Venda> vendas_; // by establishment and number
    QHash<QString, QString> falhas_;
    QSet<int> chaves_;
    QSet<QString> reduzidas_;
    static QString Texto(int estabelecimento, const QString& numero);
};
