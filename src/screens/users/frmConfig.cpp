/*
 * Edits the single policy record of dbo.ctrl_usuarios: password rules, lock-out after failed
 * log-ins, and two-step sign-in with its server and link lifetime. The constructor lays out the
 * eight password rows from kFilas. FormInitialize zeroes the fields and sizes the server field,
 * then CargaDatos fills them from the first row of the table. BtnGuardarClick validates the
 * fields, then in one transaction counts the rows under a lock, inserts or updates, commits, and
 * writes an audit row. The radio buttons enable or clear the two lock-out fields through
 * ValidaIntentos.
 */
#include "frmConfig.h"

#include "core/Values.h"
#include "data/ColumnWidths.h"
#include "data/DataSource.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/clsUsuario.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/UiColor.h"

namespace {

// Every query and statement of this window goes through the application's shared data source; the
// save path checks it for null before running anything.
DataSource* shared()
{
    return AppData::dataSource();
}

const QString kNoGuardado = QStringLiteral("Los datos no pudieron ser guardados.");

// One password-policy row: the control's object name, its caption and place, the field's row, its
// maximum length, and the explanatory text beside it. The maximum length also decides the limit
// ValidaNumeros enforces: 3 allows up to 999, 2 up to 99.
struct FilaPolitica
{
    const char* nombre;
    const char* caption;
    QRect captionBounds;
    int fieldY;
    int maxLength;
    const char* description;
    QRect descriptionBounds;
};

// The order of these rows is the order of the fields in the constructor's campos, in
// camposNumericos and in CargaDatos' columnas, and the first eight columns of CargaDatos' select
// follow it too. Reordering one without the others writes values into the wrong fields.
const FilaPolitica kFilas[8] = {
    {"txtVigencia",
     "Dias de Vigencia",
     {24, 36, 81, 14},
     32,
     3,
     "Días de vigencia del usuario",
     {180, 34, 136, 14}},
    {"txtLongitud",
     "Longitud",
     {24, 56, 42, 14},
     56,
     2,
     "Cantidad de caracteres minimos en la contraseña",
     {180, 58, 233, 14}},
    {"txtRotacion",
     "Rotación",
     {24, 81, 44, 14},
     80,
     2,
     "Cantidad de cambios de password que se necesitan para volver a usar un password utilizado "
     "anteriormente "
     "en el sistema",
     {180, 82, 570, 14}},
    {"txtNumeros",
     "Numeros Requeridos",
     {24, 106, 100, 14},
     104,
     2,
     "Cantidad de números requeridos en la contraseña",
     {180, 108, 235, 14}},
    {"txtAviso",
     "Dias de Aviso",
     {24, 131, 66, 14},
     129,
     2,
     "Días antes para avisar la expiración del usuario",
     {180, 132, 224, 14}},
    {"txtEspeciales",
     "Caracteres Esp.",
     {24, 156, 76, 14},
     153,
     2,
     "Cantidad de Caracteres Especiales",
     {181, 156, 166, 14}},
    {"txtMayusculas",
     "Mayúsculas",
     {24, 181, 57, 14},
     178,
     2,
     "Cantidad de letras mayúsculas requeridas",
     {181, 180, 196, 14}},
    {"txtMinusculas",
     "Minúsculas",
     {24, 205, 54, 14},
     202,
     2,
     "Cantidad de Mínúsculas Requeridas",
     {181, 208, 173, 14}},
};

// A loaded number is formatted through the picture "99999" and trimmed, so the field holds only
// the digits.
QString enCinco(const QVariant& value)
{
    return Values::picture(value.toLongLong(), QStringLiteral("99999")).trimmed();
}

// Flags are written into the SQL as the literals 1 and 0.
QString bandera(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TConfig::TConfig(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Configuración"));
    setClientSize(788, 469);
    setFormFont(8);
    setPaneColor(UiColor::fromColorRef(UiColor::white));
    setCloseBox(false);
    setMinimizeBox(false);
    setMaximizeBox(false);
    centre();

    oGroupBox1 =
        new GroupBox(this, QStringLiteral("oGroupBox1"), QStringLiteral("PASSWORD"), {8, 4, 770, 230});
    // Pointers to the member pointers, so the loop below stores each new field in its named
    // member.
    EditField** campos[8] = {&txtVigencia, &txtLongitud,   &txtRotacion,   &txtNumeros,
                             &txtAviso,    &txtEspeciales, &txtMayusculas, &txtMinusculas};
    for (int i = 0; i < 8; ++i) {
        const FilaPolitica& f = kFilas[i];
        const QString nombre = QString::fromLatin1(f.nombre);
        // Label names come from the field name without its "txt" prefix: "txtVigencia" gives
        // "lblVigencia" and "lblVigenciaDescripcion".
        m_captions[i] = new Label(oGroupBox1, QStringLiteral("lbl") + nombre.mid(3),
                                  QString::fromUtf8(f.caption), f.captionBounds);
        EditField* campo = new EditField(oGroupBox1, nombre, {124, f.fieldY, 50, 20});
        campo->setMaxLength(f.maxLength);
        campo->setSelectAllOnFocus(true);
        *campos[i] = campo;
        m_descriptions[i] =
            new Label(oGroupBox1, QStringLiteral("lbl") + nombre.mid(3) + QStringLiteral("Descripcion"),
                      QString::fromUtf8(f.description), f.descriptionBounds);
        Controls::setTextColor(m_descriptions[i], Qt::black);
        // The longest description may not fit the group with the substituted font; the tip has it whole.
        m_descriptions[i]->setToolTip(m_descriptions[i]->text());
    }

    oGroupBox2 = new GroupBox(this, QStringLiteral("oGroupBox2"), QStringLiteral("BLOQUEO POR SEGURIDAD"),
                              {8, 236, 770, 110});
    optNoBloquear = new RadioButton(oGroupBox2, QStringLiteral("optNoBloquear"),
                                    QStringLiteral("No Bloquear"), {28, 23, 90, 18});
    // The form opens with "No Bloquear" chosen, so both lock-out fields start disabled; CargaDatos
    // then sets the real state.
    optNoBloquear->setChecked(true);
    optSiBloquear = new RadioButton(oGroupBox2, QStringLiteral("optSiBloquear"), QStringLiteral("Bloquear"),
                                    {136, 23, 82, 18});
    lblFallidos = new Label(oGroupBox2, QStringLiteral("lblFallidos"),
                            QStringLiteral("Intentos fallidos antes de bloqueo"), {224, 24, 159, 14});
    txtIntentos =
        new EditField(oGroupBox2, QStringLiteral("txtIntentos"), {392, 22, 26, 20}, QStringLiteral("0"));
    txtIntentos->setNumeric(2);
    txtIntentos->setSelectAllOnFocus(true);
    txtIntentos->setEnabled(false);
    oLabel23 = new Label(oGroupBox2, QStringLiteral("oLabel23"),
                         QStringLiteral("Tiempo de duración del bloqueo"), {224, 50, 153, 14});
    txtTiempoDeBloqueo = new EditField(oGroupBox2, QStringLiteral("txtTiempoDeBloqueo"), {392, 48, 26, 20},
                                       QStringLiteral("0"));
    txtTiempoDeBloqueo->setNumeric(2);
    txtTiempoDeBloqueo->setSelectAllOnFocus(true);
    txtTiempoDeBloqueo->setEnabled(false);
    oLabel24 = new Label(oGroupBox2, QStringLiteral("oLabel24"), QStringLiteral("min."), {424, 50, 20, 14});
    chkAplicaAdministrador =
        new CheckBox(oGroupBox2, QStringLiteral("chkAplicaAdministrador"),
                     QStringLiteral("Las reglas de bloqueo aplican también para el usuario Administrador"),
                     {28, 80, 426, 18});

    oGroupBox3 = new GroupBox(this, QStringLiteral("oGroupBox3"), QStringLiteral("AUTENTIFICACION"),
                              {8, 348, 770, 74});
    chkAutentificacion =
        new CheckBox(oGroupBox3, QStringLiteral("chkAutentificacion"), QString(), {28, 19, 230, 18});
    chkAutentificacion->setToolTip(QStringLiteral("Autentificación en dos pasos"));
    lblServidor =
        new Label(oGroupBox3, QStringLiteral("lblServidor"), QStringLiteral("Servidor:"), {28, 43, 43, 14});
    txtServidor = new EditField(oGroupBox3, QStringLiteral("txtServidor"), {72, 40, 298, 20});
    txtServidor->setMaxLength(200);
    txtServidor->setSelectAllOnFocus(true);
    lblVigenciaEnlace = new Label(oGroupBox3, QStringLiteral("lblVigenciaEnlace"),
                                  QStringLiteral("Vigencia del enlace (mins.) :"), {392, 42, 133, 14});
    txtVigenciaEnlace = new EditField(oGroupBox3, QStringLiteral("txtVigenciaEnlace"), {528, 39, 42, 20},
                                      QStringLiteral("0"));
    txtVigenciaEnlace->setNumeric(3);
    txtVigenciaEnlace->setSelectAllOnFocus(true);

    BtnGuardar = new ImageButton(this, QStringLiteral("BtnGuardar"), QStringLiteral("Guardar"),
                                 QStringLiteral("angulo"), {584, 428, 90, 35});
    btnSalir = new ImageButton(this, QStringLiteral("btnSalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {688, 428, 90, 35});

    // Both radio buttons lead to ValidaIntentos, which reads whichever is checked.
    connect(optSiBloquear, &QRadioButton::clicked, this, &TConfig::ptSiBloquearChange);
    connect(optNoBloquear, &QRadioButton::clicked, this, &TConfig::ptNoBloquearChange);
    connect(BtnGuardar, &QPushButton::clicked, this, &TConfig::BtnGuardarClick);
    connect(btnSalir, &QPushButton::clicked, this, &TConfig::btnSalirClick);
}

TConfig::~TConfig() = default;

// The eleven fields ValidaNumeros checks, in screen order. The eight policy rows take their names
// from kFilas and their limit from the maximum length: txtVigencia, with length 3, may hold 999,
// and the rest 99. The lock-out fields use their label text, and the link lifetime allows 999.
QList<TConfig::Campo> TConfig::camposNumericos() const
{
    QList<Campo> campos;
    EditField* const filas[8] = {txtVigencia, txtLongitud,   txtRotacion,   txtNumeros,
                                 txtAviso,    txtEspeciales, txtMayusculas, txtMinusculas};
    for (int i = 0; i < 8; ++i)
        campos.append({filas[i], QString::fromUtf8(kFilas[i].caption), kFilas[i].maxLength == 3 ? 999 : 99});
    campos.append({txtIntentos, lblFallidos->text(), 99});
    campos.append({txtTiempoDeBloqueo, oLabel23->text(), 99});
    campos.append({txtVigenciaEnlace, QStringLiteral("Vigencia del enlace (mins.)"), 999});
    return campos;
}

void TConfig::FormInitialize()
{
    // txtVigenciaEnlace is skipped because the constructor already gave it "0". The zeros remain
    // whenever CargaDatos finds no row.
    for (const Campo& c : camposNumericos())
        if (c.campo != txtVigenciaEnlace)
            c.campo->setText(QStringLiteral("0"));
    // The server's address takes what its column holds in this database (200 when unknown or max).
    const int ancho =
        ColumnWidths::of(shared(), QStringLiteral("ctrl_usuarios")).limit(QStringLiteral("ServidorDosPasos"));
    txtServidor->setMaxLength(ancho > 0 ? ancho : 200);
    CargaDatos();
}

// Only the first row is read, with 1-based row and column indexes. Columns 1 to 10 go to the
// numeric fields, 11 and 12 to the check boxes, 13 to the server, and 14 to the link lifetime. The
// isnull wrappers turn missing lock-out and two-step values into 0 or an empty string.
void TConfig::CargaDatos()
{
    const RowArray filas = Query::rows(
        shared(),
        QStringLiteral(
            " Select Dias_vigencia,Longitud_password,Rotacion_password  ,Requiere_numeros,Dias_aviso,"
            "especiales,mayusculas,minusculas  ,isnull(intentos,0),isnull(tiempoDeBloqueo,0), "
            "isnull(bloqueaAdmin,0)  ,isnull(AutenDosPasos,0) as AutenDosPasos, "
            "isnull(ServidorDosPasos,'') as ServidorDosPasos,isnull(VigenciaEnlace,0) as VigenciaEnlace  "
            "from dbo.ctrl_usuarios "));
    // With no policy row the fields keep the zeros from FormInitialize, and the first save inserts
    // the row.
    if (filas.isEmpty())
        return;
    EditField* const columnas[10] = {txtVigencia, txtLongitud,       txtRotacion,   txtNumeros,
                                     txtAviso,    txtEspeciales,     txtMayusculas, txtMinusculas,
                                     txtIntentos, txtTiempoDeBloqueo};
    for (int i = 0; i < 10; ++i)
        columnas[i]->setText(enCinco(filas.at(1, i + 1)));
    chkAplicaAdministrador->setChecked(filas.at(1, 11).toLongLong() != 0);
    chkAutentificacion->setChecked(filas.at(1, 12).toLongLong() != 0);
    txtServidor->setText(filas.at(1, 13).toString().trimmed());
    txtVigenciaEnlace->setText(filas.at(1, 14).toString().trimmed());

    // Lock-out counts as on whenever the stored attempt count is above zero; there is no separate
    // flag. For example, intentos 3 checks "Bloquear" and enables both fields.
    const bool bloquea = filas.at(1, 9).toLongLong() > 0;
    optSiBloquear->setChecked(bloquea);
    optNoBloquear->setChecked(!bloquea);
    txtIntentos->setEnabled(bloquea);
    txtTiempoDeBloqueo->setEnabled(bloquea);
}

int TConfig::obtenCantidadRegistros(bool* ok)
{
    // Read inside the save's transaction with the lock held to its end: two administrators saving the
    // very first policy at once would otherwise both count none and insert two rows.
    ResultSet filas;
    DbError error;
    DataSource* ds = shared();
    *ok =
        ds && ds->runQuietly(QStringLiteral(" Select count(*) from ctrl_usuarios with (updlock, holdlock) "),
                             &filas, &error);
    // When the count fails or returns no row, the result is 0 and *ok is false. The caller must
    // check ok, because 0 alone would lead it to insert.
    return *ok && !filas.rows.isEmpty() ? filas.rows.first().value(0).toInt() : 0;
}

// Choosing "No Bloquear" overwrites both lock-out values with 0, so the saved row turns lock-out
// off. Choosing "Bloquear" only enables the fields and keeps what they hold.
void TConfig::ValidaIntentos()
{
    if (optNoBloquear->isChecked()) {
        txtIntentos->setText(QStringLiteral("0"));
        txtTiempoDeBloqueo->setText(QStringLiteral("0"));
        txtIntentos->setEnabled(false);
        txtTiempoDeBloqueo->setEnabled(false);
    } else if (optSiBloquear->isChecked()) {
        txtIntentos->setEnabled(true);
        txtTiempoDeBloqueo->setEnabled(true);
    }
}

void TConfig::ptSiBloquearChange()
{
    ValidaIntentos();
}

void TConfig::ptNoBloquearChange()
{
    ValidaIntentos();
}

// A field passes only when its trimmed text is non-empty, every character is a digit 0 to 9, and
// the value is at most its limit. A sign, a decimal point or an inner space fails. "120" in
// Longitud fails because 120 > 99. The check stops at the first failure.
bool TConfig::ValidaNumeros()
{
    for (const Campo& c : camposNumericos()) {
        const QString texto = c.campo->text().trimmed();
        bool numero = !texto.isEmpty();
        for (QChar ch : texto)
            numero = numero && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        if (!numero || texto.toInt() > c.maximo) {
            MessageBox::information(
                QStringLiteral("«%1» debe ser un número entero de 0 a %2.").arg(c.nombre).arg(c.maximo));
            c.campo->setFocus();
            c.campo->selectAll();
            return false;
        }
    }
    return true;
}

// The text goes through toInt and back, so "007" is written as 7. It is called only after
// ValidaNumeros, so the text is a valid number.
QString TConfig::valor(EditField* campo) const
{
    return QString::number(campo->text().trimmed().toInt());
}

void TConfig::BtnGuardarClick()
{
    // These lock-out checks run before ValidaNumeros, so non-numeric text in txtIntentos converts
    // to 0 and gets this message rather than the generic one.
    if (optSiBloquear->isChecked() && txtIntentos->text().trimmed().toInt() == 0) {
        MessageBox::information(
            QStringLiteral("Debe indicar la cantidad de intentos fallidos para bloquear"));
        return;
    }
    if (optSiBloquear->isChecked() && txtTiempoDeBloqueo->text().trimmed().toInt() == 0) {
        MessageBox::information(
            QStringLiteral("Debe indicar el tiempo de bloqueo por exceder los intentos fallidos"));
        return;
    }
    if (!ValidaNumeros())
        return;

    // Every value is built before the transaction opens, so nothing below reads the controls while
    // the lock is held. The numbers are already plain digits, and only the server's text passes
    // through Sql::quote.
    const QString v1 = valor(txtVigencia), v2 = valor(txtLongitud), v3 = valor(txtRotacion),
                  v4 = valor(txtNumeros), v5 = valor(txtAviso), v6 = valor(txtEspeciales),
                  v7 = valor(txtMayusculas), v8 = valor(txtMinusculas), v9 = valor(txtIntentos),
                  v10 = valor(txtTiempoDeBloqueo), v11 = bandera(chkAplicaAdministrador->isChecked()),
                  v12 = bandera(chkAutentificacion->isChecked()),
                  v13 = Sql::quote(txtServidor->text().trimmed()), v14 = valor(txtVigenciaEnlace);
    DataSource* ds = shared();
    ResultSet ignored;
    DbError error;
    // Each statement goes through this helper. It is false when there is no data source or the
    // statement fails, so every failure reaches the same rollback.
    auto corre = [&](const QString& texto) { return ds && ds->runQuietly(texto, &ignored, &error); };
    if (!corre(QStringLiteral("BEGIN TRAN"))) {
        MessageBox::information(kNoGuardado);
        return;
    }
    bool contado = false;
    // This must run after BEGIN TRAN; otherwise the lock taken by the count would not last until
    // the insert or update.
    const int registros = obtenCantidadRegistros(&contado);
    QString sentencia;
    // No row yet means an insert with the fourteen values, in the same order as the column list.
    if (registros == 0) {
        sentencia =
            QStringLiteral(
                " insert into ctrl_usuarios (dias_vigencia,longitud_password,  "
                "rotacion_password,requiere_numeros,dias_aviso, especiales, mayusculas, minusculas,  "
                "intentos, tiempoDeBloqueo, bloqueaAdmin,AutenDosPasos,ServidorDosPasos,"
                "VigenciaEnlace)  values ( ") +
            QStringList{v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14}.join(QLatin1Char(',')) +
            QLatin1Char(')');
    } else {
        // One or more rows means an update with no WHERE clause, so every row in the table gets
        // the same policy.
        sentencia = QStringLiteral("update ctrl_usuarios set  dias_vigencia=") + v1 +
                    QStringLiteral(", longitud_password=") + v2 + QStringLiteral(", rotacion_password=") +
                    v3 + QStringLiteral(", requiere_numeros=") + v4 + QStringLiteral(", especiales=") + v6 +
                    QStringLiteral(", mayusculas=") + v7 + QStringLiteral(", minusculas=") + v8 +
                    QStringLiteral(", intentos=") + v9 + QStringLiteral(", tiempoDeBloqueo=") + v10 +
                    QStringLiteral(", bloqueaAdmin=") + v11 + QStringLiteral(", AutenDosPasos=") + v12 +
                    QStringLiteral(", VigenciaEnlace=") + v14 + QStringLiteral(", ServidorDosPasos=") + v13 +
                    QStringLiteral(", dias_aviso=") + v5;
    }

    // A failed count also ends here: the insert it led to is never run, and the transaction is
    // rolled back.
    if (!contado || !corre(sentencia) || !corre(QStringLiteral("COMMIT"))) {
        corre(QStringLiteral("ROLLBACK"));
        MessageBox::information(kNoGuardado);
        return;
    }
    MessageBox::information(QStringLiteral("Datos Guardados"));
    // A failing audit row is one more error of the guarded block: the window's message alone says it.
    if (!objusuario || !objusuario->BitacoraQuietly(QStringLiteral("C"), QStringLiteral("C1")))
        MessageBox::information(kNoGuardado);
}

// The close box is hidden, so this button and whatever the Form base maps to it are the only ways
// out.
void TConfig::btnSalirClick()
{
    close();
}
