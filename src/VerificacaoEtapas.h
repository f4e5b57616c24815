#pragma once
// What each step and command reads of the legacy file and writes into the destination, taken from
// the form definition's datasets and the steps' own code: the tables the check compares with what
// both files declare.

#include "FieldDef.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace verificacao {

// A column a step needs, with the field it goes through (its type and size) when it has one.
struct Coluna {
    QString nome;
    std::optional<TFieldDef> campo;
    bool grava = false; // the step gives it a value (on a destination table)
};

enum class Uso {
    Le,     // read only (a look-up)
    Insere, // new rows: a NOT NULL column the step leaves unset must fill itself
    Altera, // existing rows: only the columns written
};

struct Tabela {
    QString nome;
    Uso uso = Uso::Le;
    std::vector<Coluna> colunas;
};

// A key generator a step draws from, and the key it fills.
struct Gerador {
    QString nome, tabela, coluna;
    QString tabelaLegada = {}; // the legacy table whose rows draw the keys, one or more each
};

struct Necessidades {
    QString etapa; // as its box or button reads
    std::vector<Tabela> legado, destino;
    std::vector<Gerador> geradores;
};

// A destination text column filled with one legacy column, trimmed: what the check can count.
struct OrigemDoTexto {
    const char* tabelaDestino;
    const char* colunaDestino;
    const char* tabelaLegada;
    const char* colunaLegada;
};

// The caption of the run's button, of its steps and of the two commands.
inline const QString kImportacao = QStringLiteral("REALIZAR IMPORTAÇÃO");
inline const QStringList kEtapas = {"Funcionários", "Clientes", "Fornecedores",
                                    "Produtos",     "Vendas",   "Conta Corrente"};
inline const QString kComandoMarca = QStringLiteral("Colocar Fornecedor como MARCA");
inline const QString kComandoCodigoBarra = QStringLiteral("Importar somente Código de Barras");

// What one step or command needs; nothing for an unknown caption. "" is what every run needs
// before its steps: the base date.
std::optional<Necessidades> NecessidadesDe(const QString& etapa);
std::span<const OrigemDoTexto> OrigensDosTextos();

} // namespace verificacao
