#pragma once
// What the product step reads once, when it starts, to tell each legacy product where it stands:
// the products an earlier job stored (and which of their rows they have), the legacy suppliers
// whose code lost its number to another, and the legacy products the step's statement leaves out.

#include "uImportacao.h"

#include <QHash>
#include <QList>
#include <QSet>

// The items of company 1 an earlier job stored, by their alternative code, with the rows each
// has. An item serves one legacy product only: two products of one code (two establishments)
// find two items.
struct ProdutosNoDestino {
    struct Item {
        int chave = 0;
        int usuario = 0;
        QString referencia, descricao;
        TDateTime inclusao, hora;
        bool tomado = false;
    };
    QHash<QString, QList<Item>> porAlternativo; // in key order
    QHash<int, int> empresaDoItem;              // item -> its first row of company 1
    QHash<int, int> localDaEmpresa;             // company row -> its first row of location 1
    QSet<int> comPreco, comCusto;               // items
    QSet<int> comSaldo;                         // company rows
    QSet<qint64> vinculos;                      // item << 32 | supplier

    // One read of the items; their rows are read only when there is any.
    void Ler(TIBQuery& q);
    // The first item not taken yet whose code, reference and description are the product's, taken.
    Item* Tomar(const QString& alternativo, const QString& referencia, const QString& descricao);
    bool TemVinculo(int item, int fornecedor) const {
        return vinculos.contains((qint64(item) << 32) | quint32(fornecedor));
    }
};

// The legacy suppliers in the supplier step's order: a code whose number an earlier code took
// (' 12' after '012', both 12) names a supplier that was refused, never the one stored.
struct FornecedoresDaOrigem {
    QHash<QString, QString> tomadoPor; // the code (trimmed) -> the code that took its number

    void Ler(TIBQuery& q);
};

// Names in the report each legacy product the product statement does not select, with what it
// lacks (group, subgroup, unit, collection of its establishment).
void NomearNaoSelecionados(TIBQuery& q, TRelatorio& relatorio);
