// Step 1: the legacy employees become salespeople of the destination, one committed insert each.
#include "Padroes.h"

#include <QSet>
#include <optional>

namespace {
// An employee an earlier job migrated: the row of its code holds its name as this step writes it
// (with the code appended once or twice where the name was taken). Said why, or nothing.
std::optional<QString> EmployeeAlreadyThere(TIBTable& tbl, int numero, const QString& nome,
                                            const QString& codigo, QSet<int>& achados) {
    // Each stored employee answers for one legacy row: a later one of its number is refused.
    if (achados.contains(numero) || !tbl.Locate("FUN_CODIGO", {int64_t(numero)}, loNone)) return std::nullopt;
    const TField& campo = tbl.FieldByName("FUN_NOME");
    const QString gravado = WithoutTrailingBlanks(campo.AsString());
    for (const QString& escrito : {nome, nome + codigo, nome + codigo + codigo})
        if (gravado == WithoutTrailingBlanks(escrito.left(campo.Size()))) {
            achados.insert(numero);
            return QString("funcionário %1 (%2) já está no destino").arg(numero).arg(gravado);
        }
    return std::nullopt;
}
} // namespace

void Tfrm_Importacao::MigrarFuncionarios() {
    TClientDataSet& origem = CDS_ORIGEM_FUNCIONARIO;
    origem.Open();
    if (origem.IsEmpty()) return;
    TIBTable& tbl = TBL_FUNCIONARIO;
    tbl.Open();
    QSet<int> achados; // the employees found already there
    origem.First();
    while (!origem.Eof()) {
        auto linha = Tarefa.Linha(origem.FieldByName("FUN_CODIGO").AsString());
        QString nome = Trim(origem.FieldByName("FUN_DESCRICAO").AsString());
        if (nome.isEmpty()) {
            linha.DeixadaDeFora("nome em branco");
            origem.Next();
            continue;
        }
        application_.ProcessMessages();

        // A code that is no number fails its employee alone.
        const QString codigo = origem.FieldByName("FUN_CODIGO").AsString();
        int numero = 0;
        try {
            numero = StrToInt(codigo);
        } catch (const EConvertError&) {
            linha.ComFalha(CodigoInvalido(origem.FieldByName("FUN_CODIGO")));
            origem.Next();
            continue;
        }
        if (const auto gravado = EmployeeAlreadyThere(tbl, numero, nome, codigo, achados)) {
            linha.JaNoDestino(*gravado);
            origem.Next();
            continue;
        }

        // A name already used as a name, then as a nickname, gets the legacy code appended.
        if (tbl.Locate("FUN_NOME", {nome}, loNone)) nome += codigo;
        if (tbl.Locate("FUN_APELIDO", {nome}, loNone)) nome += codigo;

        tbl.Insert();
        tbl.FieldByName("FUN_CODIGO").SetAsInteger(numero);
        tbl.FieldByName("FUN_NOME").SetAsString(nome);
        tbl.FieldByName("FUN_APELIDO").SetAsString(nome);
        tbl.FieldByName("FUN_SENHA").SetAsString(origem.FieldByName("FUN_SENHA").AsString());
        tbl.FieldByName("FUN_VENDEDOR").SetAsString("S");
        tbl.FieldByName("FUN_ATIVO").SetAsString("S");
        tbl.FieldByName("FUN_CALCULA_COMISSAO").SetAsString("I");
        tbl.FieldByName("FUN_CODIGO_EMPRESA_MASTER").SetAsInteger(1);
        tbl.FieldByName("FUN_ALTERADO").SetAsString("S");
        tbl.FieldByName("FUN_COMPRADOR").SetAsString("N");
        tbl.FieldByName("FUN_OPERADOR_ECF").SetAsString("N");
        tbl.FieldByName("FUN_GERENTE_VENDAS").SetAsString("N");
        tbl.FieldByName("FUN_LIMITE_COMPRA").SetAsCurrency({});
        tbl.FieldByName("FUN_GARCOM").SetAsString("N");
        tbl.FieldByName("FUN_LIMITE_COMPRA_DIA").SetAsCurrency({});
        tbl.FieldByName("FUN_LOCAL_TRABALHO").SetAsString("I");
        tbl.FieldByName("FUN_PROFISSIONAL_AGENDA").SetAsString("N");
        if (Trim(tbl.FieldByName("FUN_SENHA").AsString()).isEmpty())
            tbl.FieldByName("FUN_SENHA")
                .SetAsString(QString::number(tbl.FieldByName("FUN_CODIGO").AsInteger()));
        try {
            tbl.Post();
        } catch (const std::exception& e) {
            // Another employee under the code (a code of other digits reducing to the same number,
            // or one the destination had): this row is refused, the run goes on.
            tbl.Cancel();
            if (!FalhaDaLinha(e)) throw;
            Recusas.Record(tbl.TableName(), QString::number(numero), ExceptionMessage(e));
        }
        TR_DESTINO.CommitRetaining();
        origem.Next();
    }
}
