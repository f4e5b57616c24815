// Step 4: every legacy product with a description becomes an item of company 1 with its company
// and storage-location rows, its sale price, cost history and stock balance when positive, and a
// link to its supplier when the destination knows that supplier. Each product is guarded on its
// own: a failure of its rows names the product and the step goes on with the next one; a failure
// of the database itself ends the run.
#include "Padroes.h"
#include "ProdutosOrigemDestino.h"
#include "Text.h"
#include "uImportacao.h"

#include <QSet>

namespace {
struct Produto {
    QString alternativo; // the product's own code
    QString grupo, subgrupo, unidade, marca;
};

// The keys of the product's item, company and location rows, which its later rows point to, and
// the item's stamp, which they carry: of the rows just written, or of those an earlier job stored.
struct Chaves {
    int item = 0, empresa = 0, local = 0;
    int usuario = 0;
    TDateTime inclusao, hora;
};

// The item, its company row and its location row are what every later row of the product points
// to: one the destination refused would leave them pointing at nothing, or at another item.
void AplicarBase(Tfrm_Importacao& f, TClientDataSet& cds, const char* chave, const char* gerador) {
    cds.Post();
    if (cds.ApplyUpdates(0) > 0) {
        // The product fails: the key drawn for the refused row is not spent.
        DevolverCodigo(f, gerador, chave, cds.FieldByName(chave).AsInteger(), f.Recusas.LastMessage());
        throw Exception("Registro recusado pelo banco de destino na tabela " + cds.TableName() + ": " +
                        f.Recusas.LastMessage());
    }
}

void AplicarEReabrir(TClientDataSet& cds) {
    cds.Post();
    cds.ApplyUpdates(0); // a refusal is recorded by the set and reported at the end of the run
    ReabrirSeCheio(cds);
}

// The code the sale items and the bar codes find the product again by. One its column cannot hold
// whole (a negative legacy code of ten digits) would be stored cut short, maybe as another
// product's code: the product fails instead.
QString CodigoAlternativo(Tfrm_Importacao& f) {
    const QString codigo = Tfrm_Importacao::CompletarComZeros(
        f.CDS_ORIGEM_PRODUTO.FieldByName("ITE_CODIGO_GEN").AsInteger(), 10);
    const TField& campo = f.CDS_ITEM.FieldByName("ITE_CODIGO_ALTERNATIVO");
    if (codigo.size() > campo.Size())
        throw EColumnRangeError(QString("'%1' does not fit column %2").arg(codigo, campo.FieldName()));
    return codigo;
}

void IncluirItem(Tfrm_Importacao& f, const Produto& c) {
    TClientDataSet& o = f.CDS_ORIGEM_PRODUTO;
    TClientDataSet& d = f.CDS_ITEM;
    d.Insert();
    d.FieldByName("ITE_PK_ITEM").SetAsInteger(f.ProximoCodigo("GEN_ITE_PK_ITEM"));
    d.FieldByName("ITE_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
    d.FieldByName("ITE_CODIGO_GRUPO").SetAsInteger(StrToInt(c.grupo));
    d.FieldByName("ITE_CODIGO_SUBGRUPO").SetAsInteger(StrToInt(c.subgrupo));
    d.FieldByName("ITE_CODIGO_MARCA").SetAsInteger(StrToInt(c.marca));
    d.FieldByName("ITE_CODIGO_PAIS").SetAsInteger(1);
    d.FieldByName("ITE_REFERENCIA").SetAsString(Trim(o.FieldByName("ITE_CODIGO").AsString()));
    d.FieldByName("ITE_CLASSIFICA_LISTA").SetAsInteger(0);
    d.FieldByName("ITE_DESCRICAO").SetAsString(Trim(o.FieldByName("ITE_DESCRICAO").AsString()));
    d.FieldByName("ITE_PESO_LIQUIDO").SetAsCurrency({});
    d.FieldByName("ITE_PESO_BRUTO").SetAsCurrency({});
    d.FieldByName("ITE_EMBALAGEM").SetAsInteger(0);
    d.FieldByName("ITE_ISENTO_PISCOFINS").SetAsString("N");
    d.FieldByName("ITE_CODIGO_CLASSIFICACAO_FISCAL").SetAsInteger(1);
    d.FieldByName("ITE_DT_INCLUSAO").SetAsDateTime(f.MenorData);
    d.FieldByName("ITE_HR_INCLUSAO").SetAsDateTime(Time());
    d.FieldByName("ITE_ORIGEM_MERCADORIA").SetAsString("0");
    d.FieldByName("ITE_SOLICITAR_NRSERIE_NFENTRADA").SetAsString("N");
    d.FieldByName("ITE_CODIGO_USUARIO_INC").SetAsInteger(0);
    d.FieldByName("ITE_PERC_MVA_ST").SetAsCurrency({});
    d.FieldByName("ITE_PERC_MVA_ST_EXTERNO").SetAsCurrency({});
    d.FieldByName("ITE_CODIGO_ALTERNATIVO").SetAsString(c.alternativo);
    d.FieldByName("ITE_UTILIZA_LOTE").SetAsString("N");
    d.FieldByName("ITE_DISPONIVEL_NO_SITE").SetAsString("N");
    d.FieldByName("ITE_ENVIAR_LOTE_NFE").SetAsString("N");
    AplicarBase(f, d, "ITE_PK_ITEM", "GEN_ITE_PK_ITEM");
}

void IncluirItemEmpresa(Tfrm_Importacao& f, const Produto& c, const Chaves& k) {
    TClientDataSet& o = f.CDS_ORIGEM_PRODUTO;
    TClientDataSet& d = f.CDS_ITEMEMPRESA;
    d.Insert();
    d.FieldByName("IEM_PK_ITEMEMPRESA").SetAsInteger(f.ProximoCodigo("GEN_IEM_PK_ITEMEMPRESA"));
    d.FieldByName("IEM_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
    d.FieldByName("IEM_CODIGO_EMPRESA").SetAsInteger(1);
    d.FieldByName("IEM_CODIGO_ITEM").SetAsInteger(k.item);
    d.FieldByName("IEM_CODIGO_EVENTO_ANALITICO_REC").SetAsInteger(1);
    d.FieldByName("IEM_CODIGO_EVENTO_ANALITICO_EST").SetAsInteger(188);
    d.FieldByName("IEM_CODIGO_EVENTO_ANALITICO_CMV").SetAsInteger(164);
    d.FieldByName("IEM_CODIGO_CENTRO_CUSTO").SetAsInteger(2);
    d.FieldByName("IEM_CODIGO_UNIDADE").SetAsString(c.unidade); // the 16-bit column converts it
    d.FieldByName("IEM_QTD_ESTOQUE_MINIMO").SetAsCurrency(o.FieldByName("ITE_ESTOQUE_MINIMO").AsCurrency());
    d.FieldByName("IEM_QTD_ESTOQUE_MAXIMO").SetAsCurrency(o.FieldByName("ITE_ESTOQUE_MAXIMO").AsCurrency());
    d.FieldByName("IEM_IMPRIME_TABPRECO").SetAsString("S");
    d.FieldByName("IEM_UTILIZA_LOTE").SetAsString("N");
    d.FieldByName("IEM_ALTERA_PRECO_NFENTRADA").SetAsString("N");
    d.FieldByName("IEM_ALTERADO").SetAsString("N");
    d.FieldByName("IEM_POSSE").SetAsString("1");
    d.FieldByName("IEM_CODIGO_USUARIO_INC").SetAsInteger(k.usuario);
    d.FieldByName("IEM_DT_INCLUSAO").SetAsDateTime(k.inclusao);
    d.FieldByName("IEM_HR_INCLUSAO").SetAsDateTime(k.hora);
    d.FieldByName("IEM_PRAZO_COMPRA").SetAsInteger(0);
    d.FieldByName("IEM_LIBERAR_SALDO_NEGATIVO").SetAsString("N");
    d.FieldByName("IEM_LIBERAR_PARA_VENDA").SetAsString("S");
    d.FieldByName("IEM_PERMITE_DESCONTO").SetAsString("S");
    d.FieldByName("IEM_ATIVO").SetAsString("S");
    // A last sale at or before the zero date (an absent one included) is left unwritten.
    TDateTime ultimaVenda = o.FieldByName("ITE_DATA_ULTIMA_VENDA").AsDateTime();
    if (ultimaVenda > TDateTime{}) d.FieldByName("IEM_DT_ULTIMA_VENDA").SetAsDateTime(ultimaVenda);
    AplicarBase(f, d, "IEM_PK_ITEMEMPRESA", "GEN_IEM_PK_ITEMEMPRESA");
}

void IncluirItemLocal(Tfrm_Importacao& f, const Chaves& k) {
    TClientDataSet& d = f.CDS_ITEMLOCAL;
    d.Insert();
    d.FieldByName("ILE_PK_ITEMLOCALEMPRESA").SetAsInteger(f.ProximoCodigo("GEN_ILE_PK_ITEMLOCALEMPRESA"));
    d.FieldByName("ILE_CODIGO_ITEMEMPRESA").SetAsInteger(k.empresa);
    d.FieldByName("ILE_CODIGO_LOCALARMAZENAMENTO").SetAsInteger(1);
    d.FieldByName("ILE_CODIGO_ITEM").SetAsInteger(k.item);
    d.FieldByName("ILE_CODIGO_USUARIO_INC").SetAsInteger(k.usuario);
    d.FieldByName("ILE_DT_INCLUSAO").SetAsDateTime(k.inclusao);
    d.FieldByName("ILE_HR_INCLUSAO").SetAsDateTime(k.hora);
    AplicarBase(f, d, "ILE_PK_ITEMLOCALEMPRESA", "GEN_ILE_PK_ITEMLOCALEMPRESA");
}

void IncluirPrecoVenda(Tfrm_Importacao& f, TCurrency preco, const Chaves& k) {
    TClientDataSet& d = f.CDS_PRECOVENDA;
    d.Insert();
    d.FieldByName("TPI_PK_TABELAPRECOITEMEMPRESA")
        .SetAsInteger(f.ProximoCodigo("GEN_TPI_PK_TABELAPRITEMEMP"));
    d.FieldByName("TPI_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
    d.FieldByName("TPI_CODIGO_EMPRESA").SetAsInteger(1);
    d.FieldByName("TPI_CODIGO_TIPOPRECO").SetAsInteger(2);
    d.FieldByName("TPI_CODIGO_ITEM").SetAsInteger(k.item);
    d.FieldByName("TPI_CODIGO_ITEMEMPRESA").SetAsInteger(k.empresa);
    d.FieldByName("TPI_DT_VALIDADE").SetAsDateTime(f.MenorData);
    d.FieldByName("TPI_PRECO").SetAsCurrency(preco);
    d.FieldByName("TPI_CODIGO_USUARIO_INC").SetAsInteger(0);
    d.FieldByName("TPI_DT_INCLUSAO").SetAsDateTime(f.MenorData);
    d.FieldByName("TPI_HR_INCLUSAO").SetAsDateTime(Time());
    d.FieldByName("TPI_LOCAL_INCLUSAO").SetAsString("CAD");
    AplicarEReabrir(d);
}

void IncluirCusto(Tfrm_Importacao& f, TCurrency custo, const Chaves& k) {
    TClientDataSet& d = f.CDS_PRECOCUSTO;
    d.Insert();
    d.FieldByName("HCL_PK_HISTORICOCUSTOLIQUIDO").SetAsInteger(f.ProximoCodigo("GEN_HCL_PK_HISTORICOCUSTO"));
    d.FieldByName("HCL_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
    d.FieldByName("HCL_CODIGO_EMPRESA").SetAsInteger(1);
    d.FieldByName("HCL_CODIGO_ITEM").SetAsInteger(k.item);
    d.FieldByName("HCL_CODIGO_ITEMEMPRESA").SetAsInteger(k.empresa);
    d.FieldByName("HCL_CODIGO_ITEMLOCAL").SetAsInteger(k.local);
    d.FieldByName("HCL_VLR_CUSTOLIQUIDO").SetAsCurrency(custo);
    d.FieldByName("HCL_VLR_UNITARIO").SetAsCurrency(custo);
    d.FieldByName("HCL_VLR_EFETIVO").SetAsCurrency(custo);
    d.FieldByName("HCL_CODIGO_LOCAL").SetAsInteger(1);
    d.FieldByName("HCL_CODIGO_USUARIO_INC").SetAsInteger(0);
    d.FieldByName("HCL_DT_INCLUSAO").SetAsDateTime(f.MenorData);
    d.FieldByName("HCL_HR_INCLUSAO").SetAsDateTime(Time());
    AplicarEReabrir(d);
}

// The opening balance: the quantity entered today at the net cost, whatever the cost's sign.
void IncluirSaldo(Tfrm_Importacao& f, TCurrency quantidade, TCurrency custo, const Chaves& k) {
    TClientDataSet& d = f.CDS_SALDO;
    d.Insert();
    d.FieldByName("SIE_PK_SALDOITEMEMPRESA").SetAsInteger(f.ProximoCodigo("GEN_SIE_PK_SALDOITEMEMPRESA"));
    d.FieldByName("SIE_CODIGO_ITEMEMPRESA").SetAsInteger(k.empresa);
    d.FieldByName("SIE_CODIGO_ITEMLOCALEMPRESA").SetAsInteger(k.local);
    d.FieldByName("SIE_DT_LANCAMENTO").SetAsDateTime(Date());
    d.FieldByName("SIE_SALDO_ANTERIOR").SetAsCurrency({});
    d.FieldByName("SIE_QTD_ENTRADAS").SetAsCurrency(quantidade);
    d.FieldByName("SIE_VLR_ENTRADAS").SetAsCurrency(custo * quantidade); // rounded once, then cut
    d.FieldByName("SIE_ACUMULA_ENTRADAS").SetAsCurrency({});
    d.FieldByName("SIE_QTD_SAIDAS_PESSOAJURIDICA").SetAsCurrency({});
    d.FieldByName("SIE_QTD_SAIDAS_PESSOAFISICA").SetAsCurrency({});
    d.FieldByName("SIE_SALDO_ATUAL").SetAsCurrency(quantidade);
    d.FieldByName("SIE_PRECO_MEDIO").SetAsCurrency(custo);
    AplicarEReabrir(d);
}

void IncluirItemFornecedor(Tfrm_Importacao& f, int fornecedor, int item) {
    TClientDataSet& d = f.CDS_ITEMFORNECEDOR;
    d.Insert();
    d.FieldByName("IFO_PK_ITEMFORNECEDOR").SetAsInteger(f.ProximoCodigo("GEN_IFO_PK_ITEMFORNECEDOR"));
    d.FieldByName("IFO_CODIGO_ITEM").SetAsInteger(item);
    d.FieldByName("IFO_CODIGO_FORNECEDOR").SetAsInteger(fornecedor);
    d.FieldByName("IFO_INCLUIDO_PELO_SISTEMA").SetAsString("S");
    d.FieldByName("IFO_CODIGO_USUARIO_INC").SetAsInteger(0);
    d.FieldByName("IFO_DT_INCLUSAO").SetAsDateTime(f.MenorData);
    d.FieldByName("IFO_HR_INCLUSAO").SetAsDateTime(Time());
    AplicarEReabrir(d);
}

// The link is written only for a supplier the destination holds, and only to the supplier the
// legacy code names: a legacy supplier code that lost its number to another (' 12' and '012') is
// linked to no one. A code that is not a number fails the product; a link whose row fails (a
// value its column cannot take) is dropped with the set's unapplied changes and recorded as
// refused, while a failure that is not the row's own (the database itself, a key beyond 32 bits)
// ends the run. Whether it wrote the link.
bool VincularFornecedor(Tfrm_Importacao& f, const FornecedoresDaOrigem& origem, int item) {
    const QString codigo = f.CDS_ORIGEM_PRODUTO.FieldByName("ITE_CODIGO_FORNE").AsString();
    const int fornecedor = StrToInt(codigo);
    if (fornecedor <= 0) return false;
    if (const auto dono = origem.tomadoPor.constFind(Trim(codigo)); dono != origem.tomadoPor.constEnd()) {
        f.Recusas.Record(f.CDS_ITEMFORNECEDOR.TableName(), QString("%1;%2").arg(item).arg(fornecedor),
                         QString("vínculo deixado de fora: o fornecedor '%1' da origem não foi migrado, o "
                                 "código %2 é do fornecedor '%3' da origem")
                             .arg(Trim(codigo))
                             .arg(fornecedor)
                             .arg(*dono));
        return false;
    }
    f.QR_DEST.Close();
    f.QR_DEST.SetSQL("SELECT FOR_CODIGO FROM SCA_FORNECEDOR WHERE FOR_CODIGO = ?", {int64_t(fornecedor)});
    f.QR_DEST.Open();
    if (f.QR_DEST.IsEmpty()) return false;
    try {
        IncluirItemFornecedor(f, fornecedor, item);
        return true;
    } catch (const std::exception& e) {
        f.CDS_ITEMFORNECEDOR.CancelUpdates();
        if (!f.FalhaDaLinha(e)) throw;
        f.Recusas.Record(f.CDS_ITEMFORNECEDOR.TableName(), QString("%1;%2").arg(item).arg(fornecedor),
                         ExceptionMessage(e));
        return false;
    }
}

// Writes what the product lacks: every row for a new one (`k.item` 0); for one an earlier job
// stored, only the rows it lacks, named in `completado`.
void GravarProduto(Tfrm_Importacao& f, const Produto& c, Chaves k, const ProdutosNoDestino& ja,
                   const FornecedoresDaOrigem& fornecedores, QStringList& completado) {
    TClientDataSet& o = f.CDS_ORIGEM_PRODUTO;
    const bool novo = k.item == 0;
    if (novo) {
        IncluirItem(f, c);
        TClientDataSet& item = f.CDS_ITEM;
        k.item = item.FieldByName("ITE_PK_ITEM").AsInteger();
        k.usuario = item.FieldByName("ITE_CODIGO_USUARIO_INC").AsInteger();
        k.inclusao = item.FieldByName("ITE_DT_INCLUSAO").AsDateTime();
        k.hora = item.FieldByName("ITE_HR_INCLUSAO").AsDateTime();
    }
    auto falta = [&](bool tem, const TClientDataSet& cds) {
        if (novo || !tem) {
            if (!novo) completado << cds.TableName();
            return true;
        }
        return false;
    };
    if (!novo) k.empresa = ja.empresaDoItem.value(k.item);
    if (falta(k.empresa != 0, f.CDS_ITEMEMPRESA)) {
        IncluirItemEmpresa(f, c, k);
        k.empresa = f.CDS_ITEMEMPRESA.FieldByName("IEM_PK_ITEMEMPRESA").AsInteger();
    }
    if (!novo) k.local = ja.localDaEmpresa.value(k.empresa);
    if (falta(k.local != 0, f.CDS_ITEMLOCAL)) {
        IncluirItemLocal(f, k);
        k.local = f.CDS_ITEMLOCAL.FieldByName("ILE_PK_ITEMLOCALEMPRESA").AsInteger();
    }
    const TCurrency preco = o.FieldByName("PRECO_VENDA").AsCurrency();
    const TCurrency custo = o.FieldByName("ITE_CUSTO_LIQUIDO").AsCurrency();
    const TCurrency saldo = o.FieldByName("ITE_SALDO_TOTAL").AsCurrency();
    if (preco > TCurrency{} && falta(ja.comPreco.contains(k.item), f.CDS_PRECOVENDA))
        IncluirPrecoVenda(f, preco, k);
    if (custo > TCurrency{} && falta(ja.comCusto.contains(k.item), f.CDS_PRECOCUSTO))
        IncluirCusto(f, custo, k);
    if (saldo > TCurrency{} && falta(ja.comSaldo.contains(k.empresa), f.CDS_SALDO))
        IncluirSaldo(f, saldo, custo, k);
    if (novo || !ja.TemVinculo(k.item, StrToInt(o.FieldByName("ITE_CODIGO_FORNE").AsString())))
        if (VincularFornecedor(f, fornecedores, k.item) && !novo)
            completado << f.CDS_ITEMFORNECEDOR.TableName();
    // The location and company rows of the items go with them.
    if (PassouDoLimite(f.CDS_ITEM) || PassouDoLimite(f.CDS_ITEMEMPRESA))
        for (TClientDataSet* cds : {&f.CDS_ITEM, &f.CDS_ITEMEMPRESA, &f.CDS_ITEMLOCAL})
            Reabrir(*cds);
}
} // namespace

void Tfrm_Importacao::MigrarProdutos() {
    TClientDataSet& origem = CDS_ORIGEM_PRODUTO;
    origem.Open();
    // The legacy products the statement leaves out are named, whatever it selects.
    NomearNaoSelecionados(Q_ORIGEM, Tarefa.Relatorio);
    if (origem.IsEmpty()) return;
    TClientDataSet* const conjuntos[] = {&CDS_ITEM,          &CDS_ITEMEMPRESA, &CDS_ITEMLOCAL,
                                         &CDS_PRECOVENDA,    &CDS_PRECOCUSTO,  &CDS_SALDO,
                                         &CDS_ITEMFORNECEDOR};
    TIBTable* const tabelas[] = {&TBL_GRUPO, &TBL_SUBGRUPO, &TBL_UNIDADE, &TBL_MARCA};
    for (TClientDataSet* cds : conjuntos)
        cds->Open();
    for (TIBTable* tbl : tabelas)
        tbl->Open();
    ProdutosNoDestino destino;
    destino.Ler(QR_DEST);
    FornecedoresDaOrigem fornecedores;
    fornecedores.Ler(Q_ORIGEM);
    // A legacy table without a key may hold a product twice: the first is the product.
    QSet<QString> lidos;
    origem.First();
    while (!origem.Eof()) {
        // A product is known in the legacy file by its establishment, supplier and code.
        const QString chave = QString("estabelecimento %1, fornecedor %2, item %3")
                                  .arg(Trim(origem.FieldByName("ITE_CODIGO_ESTAB").AsString()),
                                       Trim(origem.FieldByName("ITE_CODIGO_FORNE").AsString()),
                                       Trim(origem.FieldByName("ITE_CODIGO").AsString()));
        auto linha = Tarefa.Linha(chave);
        if (lidos.contains(chave)) {
            linha.DeixadaDeFora("o produto já foi lido antes nesta etapa; migrado uma vez",
                                "repetida na origem");
            origem.Next();
            continue;
        }
        lidos.insert(chave);
        const QString descricao = Trim(origem.FieldByName("ITE_DESCRICAO").AsString());
        if (descricao.isEmpty()) linha.DeixadaDeFora("descrição em branco");
        if (!descricao.isEmpty()) {
            try {
                Produto c;
                c.alternativo = CodigoAlternativo(*this); // before any row is written for it
                // An item an earlier job stored for this product: its code, reference and
                // description are the ones this step writes.
                const ProdutosNoDestino::Item* anterior =
                    destino.Tomar(c.alternativo,
                                  Trim(origem.FieldByName("ITE_CODIGO").AsString())
                                      .left(CDS_ITEM.FieldByName("ITE_REFERENCIA").Size()),
                                  descricao.left(CDS_ITEM.FieldByName("ITE_DESCRICAO").Size()));
                Chaves k;
                if (anterior) {
                    k = {anterior->chave, 0, 0, anterior->usuario, anterior->inclusao, anterior->hora};
                    // Its company row, when missing, takes the unit.
                    if (!destino.empresaDoItem.contains(anterior->chave)) c.unidade = RegistrarUnidade();
                } else {
                    c.grupo = RegistrarGrupo();
                    c.subgrupo = RegistrarSubGrupo();
                    c.unidade = RegistrarUnidade();
                    c.marca = RegistrarMarca();
                }
                application_.ProcessMessages();
                QStringList completado;
                GravarProduto(*this, c, k, destino, fornecedores, completado);
                if (anterior)
                    linha.JaNoDestino(
                        QString("produto %1 já está no destino (item %2)")
                            .arg(c.alternativo)
                            .arg(anterior->chave) +
                        (completado.isEmpty() ? QString() : "; completado: " + completado.join(", ")));
            } catch (const std::exception& e) {
                // Nothing is rolled back, but a row the failure left half-filled is dropped.
                for (TClientDataSet* cds : conjuntos)
                    cds->Cancel();
                for (TIBTable* tbl : tabelas)
                    tbl->Cancel();
                // A failure of the database that is no refusal ends the run: every later product
                // would meet it too.
                if (!FalhaDaLinha(e)) throw;
                // The second line says why: a refused row, an amount beyond the money range, a code
                // too long for its column.
                linha.ComFalha(ExceptionMessage(e));
                application_.ShowOfKind("Falha ao incluir produto",
                                        "Falha ao incluir produto " +
                                            Trim(origem.FieldByName("ITE_CODIGO").AsString()) + "-" +
                                            descricao + '\n' + ExceptionMessage(e));
            }
        }
        origem.Next();
    }
    TR_DESTINO.CommitRetaining();
}
