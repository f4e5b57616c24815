// Command "Importar somente Código de Barras": the legacy bar codes are attached to the products
// migrated from their items, found by the ten-digit alternative code. A bar code whose legacy item
// is missing, or that an earlier job stored for its product, is left out and named. It shows
// nothing but the count of the bar codes that did not arrive, and lets no window message through
// while it works.
#include "Padroes.h"

#include <QHash>
#include <QPushButton>
#include <QSet>

namespace {
// A legacy item by its establishment, supplier and code, compared as the legacy join compares
// them (blanks at the end count for nothing).
QString ItemDaOrigem(const QString& estab, const QString& fornecedor, const QString& item) {
    return WithoutTrailingBlanks(estab) + '\t' + WithoutTrailingBlanks(fornecedor) + '\t' +
           WithoutTrailingBlanks(item);
}

// Attaches each legacy bar code to the product migrated from its item.
void ImportarCodigos(Tfrm_Importacao& f, const QString& legenda) {
    TClientDataSet& origem = f.CDS_ORIGEM_CODIGOBARRA;
    TClientDataSet& destino = f.CDS_CODIGOBARRA;
    f.Tarefa.IniciarEtapa(legenda, origem);
    origem.Open();
    destino.Open();
    if (origem.IsEmpty()) return;
    // The legacy items, and the bar codes an earlier job stored: one read each.
    QSet<QString> itens;
    LerLinhas(f.Q_ORIGEM, "SELECT ITE_CODIGO_ESTAB, ITE_CODIGO_FORNE, ITE_CODIGO FROM LJ_ITENS",
              [&](TIBQuery& r) {
                  itens.insert(ItemDaOrigem(r.FieldByName("ITE_CODIGO_ESTAB").AsString(),
                                            r.FieldByName("ITE_CODIGO_FORNE").AsString(),
                                            r.FieldByName("ITE_CODIGO").AsString()));
              });
    QHash<QString, int> gravados;
    LerLinhas(f.QR_DEST, "SELECT CBA_CODIGO, CBA_CODIGO_ITEM FROM SCA_CODIGOBARRAS", [&](TIBQuery& r) {
        gravados.insert(WithoutTrailingBlanks(r.FieldByName("CBA_CODIGO").AsString()),
                        r.FieldByName("CBA_CODIGO_ITEM").AsInteger());
    });
    // A legacy item repeated in its table repeats its bar codes in the statement.
    QSet<QString> lidos;

    origem.First();
    while (!origem.Eof()) {
        const QString codigo = Trim(origem.FieldByName("BAR_CODIGO").AsString());
        auto linha = f.Tarefa.Linha(codigo);
        const QString itemOrigem = ItemDaOrigem(origem.FieldByName("BAR_CODIGO_ESTAB").AsString(),
                                                origem.FieldByName("BAR_CODIGO_FORNE").AsString(),
                                                origem.FieldByName("BAR_CODIGO_ITEM").AsString());
        const QString lido = codigo + '\t' + itemOrigem;
        if (lidos.contains(lido)) {
            linha.DeixadaDeFora("o código de barras do mesmo item já foi lido antes neste comando",
                                "repetida na origem");
            origem.Next();
            continue;
        }
        lidos.insert(lido);
        // Its item missing, the bar code has no product: never the one of ten zeros.
        if (!itens.contains(itemOrigem)) {
            linha.DeixadaDeFora(
                QString("o item %1 do fornecedor %2 no estabelecimento %3 não está em LJ_ITENS")
                    .arg(Trim(origem.FieldByName("BAR_CODIGO_ITEM").AsString()),
                         Trim(origem.FieldByName("BAR_CODIGO_FORNE").AsString()),
                         Trim(origem.FieldByName("BAR_CODIGO_ESTAB").AsString())));
            origem.Next();
            continue;
        }
        try {
            const QString alternativo =
                Tfrm_Importacao::CompletarComZeros(origem.FieldByName("ITE_CODIGO_GEN").AsInteger(), 10);
            const TTableIndex::Row* item = f.IDX_ITEM_ALTERNATIVO.Find({alternativo});
            const auto anterior = gravados.constFind(WithoutTrailingBlanks(codigo));
            if (!item)
                linha.DeixadaDeFora(QString("produto de código %1 não está no destino").arg(alternativo));
            else if (codigo.size() <= 7)
                linha.DeixadaDeFora("código de barras com menos de 8 caracteres");
            else if (anterior != gravados.constEnd() && *anterior == f.IDX_ITEM_ALTERNATIVO.Integer(*item, 0))
                // Stored by an earlier job for the same product; under another product it is
                // refused below, as before.
                linha.JaNoDestino(QString("código de barras já está no destino no item %1").arg(*anterior));
            else {
                destino.Insert();
                destino.FieldByName("CBA_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
                destino.FieldByName("CBA_CODIGO").SetAsString(codigo);
                destino.FieldByName("CBA_CODIGO_ITEM").SetAsInteger(f.IDX_ITEM_ALTERNATIVO.Integer(*item, 0));
                destino.FieldByName("CBA_ALTERADO").SetAsString("S");
                destino.FieldByName("CBA_CODIGO_USUARIO_INC").SetAsInteger(0);
                destino.FieldByName("CBA_DT_INCLUSAO").SetAsDateTime(Date());
                destino.FieldByName("CBA_HR_INCLUSAO").SetAsDateTime(Time());
                destino.Post();
                // A refused row (a bar code already stored) is recorded by the apply.
                destino.ApplyUpdates(0);
                destino.Close();
                destino.Open();
            }
        } catch (const std::exception& e) {
            destino.Cancel();
            // A failure of the database that is no refusal ends the command: every later bar
            // code would meet it too.
            if (!f.FalhaDaLinha(e)) throw;
            // The bar code is dropped and the next one goes on; the loss is still counted.
            f.Recusas.Record(destino.TableName(), codigo, ExceptionMessage(e));
            destino.Close();
            destino.Open();
        }
        origem.Next();
    }
    f.TR_DESTINO.CommitRetaining();
}
} // namespace

void Tfrm_Importacao::btn_CodigoBarraClick(QObject*) {
    const QString legenda = btn_CodigoBarra->text();
    Tarefa.Executar({"codigos-de-barras", legenda, {}},
                    {{legenda, "LJ_BARRA", &Q_ORIGEM, CDS_CODIGOBARRA.TableName()}},
                    [this, &legenda] { ImportarCodigos(*this, legenda); });
}
