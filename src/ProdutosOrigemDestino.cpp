/*
 * Reads what the destination and the legacy database already hold, before the product step writes
 * anything. ProdutosNoDestino::Ler gathers the company-1 items, grouped by alternative code, along
 * with each item's first company row and each company row's first location row. It also records
 * which items or company rows already have a price, cost, balance or supplier link. Tomar then
 * gives each stored item to at most one legacy product, so Ler must run first.
 * FornecedoresDaOrigem records the legacy supplier codes whose number an earlier code already
 * owns, and NomearNaoSelecionados reports the legacy products the product statement's joins leave
 * out.
 */
#include "ProdutosOrigemDestino.h"

#include "Padroes.h"

// Every statement here runs on the same query in turn; LerLinhas closes it before the next one
// opens.
void ProdutosNoDestino::Ler(TIBQuery& q) {
    LerLinhas(
        q,
        "SELECT ITE_PK_ITEM, ITE_CODIGO_ALTERNATIVO, ITE_REFERENCIA, ITE_DESCRICAO, ITE_CODIGO_USUARIO_INC, "
        "ITE_DT_INCLUSAO, ITE_HR_INCLUSAO FROM SCA_ITEM WHERE ITE_CODIGO_EMPRESA_MASTER = 1 "
        "ORDER BY ITE_PK_ITEM",
        [this](TIBQuery& r) {
            // Trailing blanks are dropped from the key, so a stored code padded with blanks is
            // still found by the code the step writes; items sharing a code stay in key order.
            porAlternativo[WithoutTrailingBlanks(r.FieldByName("ITE_CODIGO_ALTERNATIVO").AsString())].append(
                {r.FieldByName("ITE_PK_ITEM").AsInteger(),
                 r.FieldByName("ITE_CODIGO_USUARIO_INC").AsInteger(),
                 r.FieldByName("ITE_REFERENCIA").AsString(), r.FieldByName("ITE_DESCRICAO").AsString(),
                 r.FieldByName("ITE_DT_INCLUSAO").AsDateTime(),
                 r.FieldByName("ITE_HR_INCLUSAO").AsDateTime()});
        });
    // A first run into an empty destination reads nothing more.
    if (porAlternativo.isEmpty()) return;
    LerLinhas(q,
              "SELECT IEM_CODIGO_ITEM, IEM_PK_ITEMEMPRESA FROM SCA_ITEMEMPRESA WHERE IEM_CODIGO_EMPRESA = 1 "
              "ORDER BY IEM_PK_ITEMEMPRESA",
              [this](TIBQuery& r) {
                  const int item = r.FieldByName("IEM_CODIGO_ITEM").AsInteger();
                  // Rows come in key order, so an item with company rows 3 and 7 keeps 3; later
                  // ones are ignored.
                  if (!empresaDoItem.contains(item))
                      empresaDoItem.insert(item, r.FieldByName("IEM_PK_ITEMEMPRESA").AsInteger());
              });
    LerLinhas(q,
              "SELECT ILE_CODIGO_ITEMEMPRESA, ILE_PK_ITEMLOCALEMPRESA FROM SCA_ITEMLOCALEMPRESA "
              "WHERE ILE_CODIGO_LOCALARMAZENAMENTO = 1 ORDER BY ILE_PK_ITEMLOCALEMPRESA",
              [this](TIBQuery& r) {
                  const int empresa = r.FieldByName("ILE_CODIGO_ITEMEMPRESA").AsInteger();
                  // As with company rows, the lowest-keyed location row of a company row is the
                  // one kept.
                  if (!localDaEmpresa.contains(empresa))
                      localDaEmpresa.insert(empresa, r.FieldByName("ILE_PK_ITEMLOCALEMPRESA").AsInteger());
              });
    LerLinhas(q,
              "SELECT TPI_CODIGO_ITEM FROM SCA_TABELAPRECOITEMEMPRESA WHERE TPI_CODIGO_EMPRESA = 1 AND "
              "TPI_CODIGO_TIPOPRECO = 2",
              [this](TIBQuery& r) { comPreco.insert(r.FieldByName("TPI_CODIGO_ITEM").AsInteger()); });
    LerLinhas(q, "SELECT HCL_CODIGO_ITEM FROM SCA_HISTORICOCUSTOLIQUIDO WHERE HCL_CODIGO_EMPRESA = 1",
              [this](TIBQuery& r) { comCusto.insert(r.FieldByName("HCL_CODIGO_ITEM").AsInteger()); });
    LerLinhas(q, "SELECT SIE_CODIGO_ITEMEMPRESA FROM SCA_SALDOITEMEMPRESA",
              [this](TIBQuery& r) { comSaldo.insert(r.FieldByName("SIE_CODIGO_ITEMEMPRESA").AsInteger()); });
    LerLinhas(q, "SELECT IFO_CODIGO_ITEM, IFO_CODIGO_FORNECEDOR FROM SCA_ITEMFORNECEDOR",
              [this](TIBQuery& r) {
                  // The item fills the high 32 bits and the supplier the low 32: item 5, supplier
                  // 12 gives (5 << 32) | 12. The unsigned cast stops a negative supplier from
                  // setting the high bits.
                  vinculos.insert((qint64(r.FieldByName("IFO_CODIGO_ITEM").AsInteger()) << 32) |
                                  quint32(r.FieldByName("IFO_CODIGO_FORNECEDOR").AsInteger()));
              });
}

// Returns the first untaken item whose reference and description match, ignoring trailing blanks,
// and marks it taken. Two legacy products with the same code, reference and description therefore
// get two distinct stored items, and a third gets null and becomes a new item.
ProdutosNoDestino::Item* ProdutosNoDestino::Tomar(const QString& alternativo, const QString& referencia,
                                                  const QString& descricao) {
    auto it = porAlternativo.find(alternativo);
    if (it == porAlternativo.end()) return nullptr;
    for (Item& item : *it)
        if (!item.tomado && MesmoTexto(item.referencia, referencia) &&
            MesmoTexto(item.descricao, descricao)) {
            item.tomado = true;
            return &item;
        }
    return nullptr;
}

void FornecedoresDaOrigem::Ler(TIBQuery& q) {
    // The supplier step's statement and rules: a blank name or a code that is no number takes
    // no number.
    QHash<int, QString> dono;
    // Codes come in order, and the first code read for a number owns it. With '012' read before
    // '12', number 12 is owned by '012' and '12' maps to '012'. A code repeated exactly is not
    // recorded.
    LerLinhas(q, "SELECT FOR_CODIGO, FOR_DESCRICAO FROM LJ_FORNE ORDER BY FOR_CODIGO", [&](TIBQuery& r) {
        if (Trim(r.FieldByName("FOR_DESCRICAO").AsString()).isEmpty()) return;
        const QString codigo = Trim(r.FieldByName("FOR_CODIGO").AsString());
        const std::optional<int> numero = NumeroDoCodigo(codigo);
        if (!numero) return;
        if (auto it = dono.constFind(*numero); it == dono.constEnd())
            dono.insert(*numero, codigo);
        else if (*it != codigo)
            tomadoPor.insert(codigo, *it);
    });
}

void NomearNaoSelecionados(TIBQuery& q, TRelatorio& relatorio) {
    // The joins of the product statement, each told apart.
    static const char* const kFalta[][2] = {
        {"grupo",
         "FROM LJ_GRUPO WHERE GRU_CODIGO = ITE_CODIGO_GRUPO AND GRU_CODIGO_ESTAB = ITE_CODIGO_ESTAB"},
        {"subgrupo",
         "FROM LJ_SUBGR WHERE SUB_CODIGO = ITE_CODIGO_SUBGRUPO AND SUB_CODIGO_ESTAB = ITE_CODIGO_ESTAB"},
        {"unidade",
         "FROM LJ_UNID WHERE UNI_CODIGO = ITE_CODIGO_UNIDADE AND UNI_CODIGO_ESTAB = ITE_CODIGO_ESTAB"},
        {"coleção",
         "FROM LJ_COLEC WHERE COL_CODIGO = ITE_CODIGO_COLECAO AND COL_CODIGO_ESTAB = ITE_CODIGO_ESTAB"},
    };
    QStringList colunas, alguma;
    for (int i = 0; i < 4; ++i) {
        // TEMi counts the rows the i-th join finds; a zero marks that join as the one missing.
        colunas << QString("(SELECT COUNT(*) %1) AS TEM%2").arg(kFalta[i][1]).arg(i);
        // A product is listed when any one of the four joins finds nothing.
        alguma << QString("NOT EXISTS (SELECT 1 %1)").arg(kFalta[i][1]);
    }
    static const char* const kColuna[] = {"ITE_CODIGO_GRUPO", "ITE_CODIGO_SUBGRUPO", "ITE_CODIGO_UNIDADE",
                                          "ITE_CODIGO_COLECAO"};
    LerLinhas(q,
              "SELECT ITE_CODIGO_ESTAB, ITE_CODIGO_FORNE, ITE_CODIGO, ITE_CODIGO_GRUPO, ITE_CODIGO_SUBGRUPO, "
              "ITE_CODIGO_UNIDADE, ITE_CODIGO_COLECAO, " +
                  colunas.join(", ") + " FROM LJ_ITENS WHERE " + alguma.join(" OR ") + " ORDER BY ITE_CODIGO",
              [&](TIBQuery& r) {
                  QStringList faltam;
                  for (int i = 0; i < 4; ++i)
                      if (r.FieldByName(QString("TEM%1").arg(i)).AsInteger() == 0)
                          faltam << QString("%1 '%2'").arg(kFalta[i][0],
                                                           Trim(r.FieldByName(kColuna[i]).AsString()));
                  // The key text is built as MigrarProdutos builds it, so the report names the
                  // product the same way.
                  relatorio.NaoSelecionada(QString("estabelecimento %1, fornecedor %2, item %3")
                                               .arg(Trim(r.FieldByName("ITE_CODIGO_ESTAB").AsString()),
                                                    Trim(r.FieldByName("ITE_CODIGO_FORNE").AsString()),
                                                    Trim(r.FieldByName("ITE_CODIGO").AsString())),
                                           "não lido pela consulta de produtos: falta na origem " +
                                               faltam.join(", ") + " do seu estabelecimento");
              });
}
