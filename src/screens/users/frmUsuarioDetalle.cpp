/*
 * Holds the dialog that creates a user or edits an existing one. It fills its fields from the
 * stored row and the password rules, checks what was typed, and saves it through a clsUsuario that
 * every check and the save share. FormInitialize first resets the fields, then shows the rules,
 * then, in edit mode only, loads the stored user. Guardar runs the checks in a fixed order:
 * required fields, column widths and characters, password rules, confirmation. The first check
 * that fails shows its message and stops the save. Whether the save inserts or updates depends on
 * IdUsuario, not on the mode.
 */
#include "frmUsuarioDetalle.h"

#include "core/Values.h"
#include "data/ColumnWidths.h"
#include "data/DataSource.h"
#include "data/ErrorDisplay.h"
#include "data/Query.h"
#include "domain/AppData.h"
#include "domain/UserAccounts.h"
#include "domain/clsUsuario.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/UiFont.h"

#include <QKeyEvent>

#include <functional>

namespace {

DataSource* shared()
{
    return AppData::dataSource();
}

// A field and the column of `usuarios` it is stored in; a value longer than the column would make the
// server refuse the statement.
struct Limite
{
    // The field whose text is checked.
    EditField* campo;
    // The field's caption in the too-long message, as UTF-8.
    const char* nombre;
    // The column of `usuarios` whose width applies to the field.
    const char* columna;
};

// The tighter of two limits, 0 being none.
int menor(int a, int b)
{
    // For example, menor(0, 20) gives 20, menor(30, 20) gives 20, and menor(0, 0) gives 0, which
    // means no limit is known.
    return a == 0 ? b : (b == 0 ? a : qMin(a, b));
}

// Accepts a date, or a date-time with its time dropped, or text read by Values::fromYmd. Callers
// use the result only when it is valid, so a stored value that cannot be read leaves the field's
// default.
QDate fechaGuardada(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return Values::fromYmd(value.toString().trimmed());
}

// The rule's number is formatted through the picture "9999" and trimmed of surrounding blanks
// before it goes into the instructions text.
QString numeroRegla(const QVariant& value)
{
    return Values::picture(value.toLongLong(), QStringLiteral("9999")).trimmed();
}

} // namespace

// The clsUsuario receives the function that yields the shared data source, not the data source
// itself.
TUsuarioDetalle::TUsuarioDetalle(QWidget* parent)
    : Form(parent), m_usuario(std::make_unique<clsUsuario>(shared))
{
    setWindowTitle(QStringLiteral("Detalle de Usuario"));
    setClientSize(507, 476);
    setFormFont(8);
    setTextColor(Qt::black);
    setIconResource(QStringLiteral("favicon"));
    centre();

    // Stays empty until LLenaIndicaciones finds a rules row.
    lblIndicaciones = new Label(this, QStringLiteral("lblIndicaciones"), QString(), {20, 4, 462, 98});
    lblIndicaciones->setMultiLine(true);
    Controls::setTextColor(lblIndicaciones, Qt::black);
    oLabel10 = new Label(
        this, QStringLiteral("oLabel10"),
        QStringLiteral("Los CARACTERES ESPECIALES permitidos son: ! * # + $ - % : & ) , ) . = / > < "
                       "? @ [ ] \\ { } | _\n\nLa VIGENCIA DEL PASSWORD se calcula automáticamente "
                       "según se definió en Configuración pero puede ser modificada al tiempo que "
                       "sea necesario."),
        {20, 112, 457, 53});
    oLabel10->setMultiLine(true);

    oGroupBox1 = new GroupBox(this, QStringLiteral("oGroupBox1"), QString(), {20, 188, 462, 230});
    oGroupBox1->setFont(UiFont::msSans(10));
    QWidget* g = oGroupBox1;
    oLabel1 =
        new Label(g, QStringLiteral("oLabel1"), QStringLiteral("* Clave de Usuario "), {10, 8, 116, 17});
    oLabel6 = new Label(g, QStringLiteral("oLabel6"), QStringLiteral("* Descripción"), {10, 35, 81, 17});
    oLabel3 = new Label(g, QStringLiteral("oLabel3"), QStringLiteral("* Password"), {10, 62, 69, 17});
    oLabel4 =
        new Label(g, QStringLiteral("oLabel4"), QStringLiteral("* Confirmar Password"), {10, 89, 129, 17});
    oLabel9 = new Label(g, QStringLiteral("oLabel9"), QStringLiteral("Expiración"), {10, 116, 64, 17});
    oLabel8 =
        new Label(g, QStringLiteral("oLabel8"), QStringLiteral("Correo Electronico"), {10, 143, 112, 17});
    oLabel12 = new Label(g, QStringLiteral("oLabel12"), QStringLiteral("Último motivo de Cambio"),
                         {10, 171, 151, 17});
    oLabel11 = new Label(g, QStringLiteral("oLabel11"), QStringLiteral("Fecha Cambio"), {10, 198, 89, 17});

    txtUsuario = new EditField(g, QStringLiteral("txtUsuario"), {148, 8, 302, 20});
    txtUsuario->setSelectAllOnFocus(true);
    // Lets eventFilter catch the space key before the field receives it.
    txtUsuario->installEventFilter(this);
    txtDescripcion = new EditField(g, QStringLiteral("txtDescripcion"), {148, 35, 302, 20});
    txtDescripcion->setSelectAllOnFocus(true);
    txtPassword = new EditField(g, QStringLiteral("txtPassword"), {148, 63, 302, 20});
    txtPassword->setPasswordEntry(true);
    txtPassword->setSelectAllOnFocus(true);
    txtConfirmacion = new EditField(g, QStringLiteral("txtConfirmacion"), {148, 90, 302, 20});
    txtConfirmacion->setPasswordEntry(true);
    txtConfirmacion->setSelectAllOnFocus(true);
    txtExpiracion = new DatePicker(g, QStringLiteral("txtExpiracion"), {148, 118, 90, 20});
    txtCorreoElectronico = new EditField(g, QStringLiteral("txtCorreoElectronico"), {148, 144, 302, 20});
    txtCorreoElectronico->setFont(UiFont::msSans(8));
    txtMotivo = new EditField(g, QStringLiteral("txtMotivo"), {168, 173, 282, 20});
    txtMotivo->setSelectAllOnFocus(true);
    dtpCambio = new DatePicker(g, QStringLiteral("dtpCambio"), {148, 200, 90, 20});
    // The change date is shown but cannot be edited: it is today for a new user, or the stored
    // date in edit mode.
    dtpCambio->setEnabled(false);

    btnGuardarU = new ImageButton(this, QStringLiteral("btnGuardarU"), QStringLiteral("Guardar"),
                                  QStringLiteral("angulo"), {96, 428, 114, 38});
    btnSalir = new ImageButton(this, QStringLiteral("btnSalir"), QStringLiteral("Salir"),
                               QStringLiteral("cerrar"), {300, 428, 114, 38});

    connect(txtExpiracion, &DatePicker::userChanged, this, &TUsuarioDetalle::txtExpiracionChange);
    connect(btnGuardarU, &QPushButton::clicked, this, &TUsuarioDetalle::btnGuardarClick);
    // "Salir" is wired to btnBorrarClick, which only closes the window.
    connect(btnSalir, &QPushButton::clicked, this, &TUsuarioDetalle::btnBorrarClick);
}

TUsuarioDetalle::~TUsuarioDetalle() = default;

bool TUsuarioDetalle::modoEdicion() const
{
    // A tipo such as "Modificar Usuario" selects edit mode. Edit mode locks the name, loads the
    // stored row, skips the computed expiry and skips the name checks.
    return tipo.startsWith(QLatin1String("Modificar"));
}

bool TUsuarioDetalle::esNuevo() const
{
    // Only this decides whether guarda inserts or updates, independently of modoEdicion.
    return IdUsuario.trimmed().isEmpty();
}

void TUsuarioDetalle::FormInitialize()
{
    // Limpiar runs first so CargarDatos, which runs last, overwrites its defaults with the stored
    // values.
    Limpiar();
    LLenaIndicaciones();
    if (modoEdicion())
        CargarDatos();
}

void TUsuarioDetalle::Limpiar()
{
    txtUsuario->clear();
    txtDescripcion->clear();
    txtPassword->clear();
    txtConfirmacion->clear();
    txtCorreoElectronico->clear();
    // In edit mode the expiry is left for CargarDatos to set from the stored row.
    if (!modoEdicion()) {
        // Without a policy row there is no validity to add: the administrator sets the date.
        txtExpiracion->setDate(UserAccounts::expiry(m_usuario->Vigencia(), QDate::currentDate()));
    }
    dtpCambio->setDate(QDate::currentDate());
    txtMotivo->clear();
}

void TUsuarioDetalle::LLenaIndicaciones()
{
    // Only the first row is read, with 1-based columns: 2 is the length, 8 lowercase, 7 uppercase,
    // 6 special characters, 4 digits. With no row the label stays blank.
    const RowArray reglas = Query::rows(shared(), QStringLiteral(" exec usuariosCargaReglasCambioUsuario "));
    if (reglas.isEmpty())
        return;
    const QString sangria(5, QLatin1Char(' '));
    const QStringList lineas{
        sangria + QStringLiteral("Longitud mínima de caracteres: ") + numeroRegla(reglas.at(1, 2)),
        sangria + QStringLiteral("Candidad de minúsculas: ") + numeroRegla(reglas.at(1, 8)),
        sangria + QStringLiteral("Cantidad en mayusculas: ") + numeroRegla(reglas.at(1, 7)),
        sangria + QStringLiteral("Cantidad de caracteres especiales: ") + numeroRegla(reglas.at(1, 6)),
        sangria + QStringLiteral("Cantidad de caracteres numéricos: ") + numeroRegla(reglas.at(1, 4)),
    };
    lblIndicaciones->setText(QStringLiteral(" La contraseña debe contener: \n\n") +
                             lineas.join(QLatin1Char('\n')));
}

void TUsuarioDetalle::CargarDatos()
{
    // The name is locked before the read, so it stays uneditable even when no row comes back.
    txtUsuario->setEnabled(false);
    const RowArray fila =
        Query::rows(shared(), QStringLiteral(" exec usuariosDetalleUsuario ") + Sql::quote(IdUsuario));
    if (fila.isEmpty())
        return;
    txtUsuario->setText(fila.at(1, 1).toString());
    txtDescripcion->setText(fila.at(1, 2).toString());
    // The same decrypted text goes into both password fields, so the confirmation matches unless
    // the user changes one of them. Any failure from decryption is shown first.
    const QString clave = m_usuario->DesencriptaPWD(fila.at(1, 3).toString());
    MessageBox::show(m_usuario->takeFailure());
    txtPassword->setText(clave);
    txtConfirmacion->setText(clave);
    // The expiry and change dates replace the defaults only when the stored value reads as a valid
    // date.
    const QDate expira = fechaGuardada(fila.at(1, 4));
    if (expira.isValid())
        txtExpiracion->setDate(expira);
    txtCorreoElectronico->setText(fila.at(1, 5).toString());
    const QDate cambio = fechaGuardada(fila.at(1, 6));
    if (cambio.isValid())
        dtpCambio->setDate(cambio);
    txtMotivo->setText(fila.at(1, 7).toString());
}

bool TUsuarioDetalle::eventFilter(QObject* watched, QEvent* event)
{
    // Only the space key is stopped here; blanks that are pasted in are caught later by
    // ValidaCaptura.
    if (watched == txtUsuario && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        txtUsuarioKeyDown();
        return true; // the blank never reaches the name
    }
    return Form::eventFilter(watched, event);
}

void TUsuarioDetalle::txtUsuarioKeyDown()
{
    MessageBox::information(QStringLiteral("El usuario no debe contener espacios."));
}

void TUsuarioDetalle::txtExpiracionChange()
{
    // Runs only on a user's change, so loaded dates never trigger it. A date before today forces
    // the reason "Expirado" and locks it; today or later clears the reason and unlocks it.
    if (txtExpiracion->date() < QDate::currentDate()) {
        txtMotivo->setText(QStringLiteral("Expirado"));
        txtMotivo->setEnabled(false);
    } else {
        txtMotivo->clear();
        txtMotivo->setEnabled(true);
    }
}

// These three wrappers are passed to cumpleClase as plain function pointers.
bool TUsuarioDetalle::esEspecial(QChar c)
{
    return clsUsuario::esEspecial(c);
}

bool TUsuarioDetalle::esMayuscula(QChar c)
{
    return clsUsuario::esMayuscula(c);
}

bool TUsuarioDetalle::esMinuscula(QChar c)
{
    return clsUsuario::esMinuscula(c);
}

// Counts the characters of the typed password that the predicate accepts and compares the count
// with the named column of the first ctrl_usuarios row. For example, 3 matching characters against
// a required 2 passes, and against 4 fails. With no row, the check passes.
bool TUsuarioDetalle::cumpleClase(const QString& columna, bool (*pertenece)(QChar))
{
    qlonglong cuenta = 0;
    for (QChar c : txtPassword->text())
        if (pertenece(c))
            ++cuenta;
    const RowArray requerido =
        Query::rows(shared(), QStringLiteral(" Select ") + columna + QStringLiteral(" from ctrl_usuarios "));
    if (requerido.isEmpty())
        return true;
    return cuenta >= requerido.at(1, 1).toLongLong();
}

bool TUsuarioDetalle::ValidaEspeciales()
{
    return cumpleClase(QStringLiteral("especiales"), &TUsuarioDetalle::esEspecial);
}

bool TUsuarioDetalle::ValidaMayusculas()
{
    return cumpleClase(QStringLiteral("mayusculas"), &TUsuarioDetalle::esMayuscula);
}

bool TUsuarioDetalle::ValidaMinusculas()
{
    return cumpleClase(QStringLiteral("minusculas"), &TUsuarioDetalle::esMinuscula);
}

bool TUsuarioDetalle::ValidaRequeridos()
{
    // Checks the four starred fields after trimming; the first empty one shows the single shared
    // message.
    for (const EditField* campo : {txtUsuario, txtDescripcion, txtPassword, txtConfirmacion})
        if (campo->text().trimmed().isEmpty()) {
            MessageBox::information(QStringLiteral("Los campos marcados con * son requeridos."));
            return false;
        }
    return true;
}

bool TUsuarioDetalle::ValidaCaptura()
{
    // A name pasted or typed elsewhere can still hold blanks; only a new user's name is written.
    if (!modoEdicion()) {
        for (QChar c : txtUsuario->text())
            if (c.isSpace()) {
                MessageBox::information(QStringLiteral("El usuario no debe contener espacios."));
                txtUsuario->setFocus();
                return false;
            }
    }
    // The widths of the connected database; when its catalogue cannot be read, the server's refusal
    // is what the user sees.
    const ColumnWidths anchos = ColumnWidths::of(shared(), QStringLiteral("usuarios"));
    // The same order sets which message appears when several fields are too long.
    const Limite limites[] = {
        {txtUsuario, "Clave de Usuario", "usuario"},
        {txtDescripcion, "Descripción", "descripcion"},
        {txtPassword, "Password", "password"},
        {txtCorreoElectronico, "Correo Electronico", "email"},
        {txtMotivo, "Último motivo de Cambio", "motivoCambio"},
    };
    for (const Limite& l : limites) {
        // In edit mode the name is locked and is never written, so its width is not checked.
        if (l.campo == txtUsuario && modoEdicion())
            continue;
        // A limit of 0 means the width could not be read, and the field then passes.
        int maximo = anchos.limit(QLatin1String(l.columna));
        const QString texto = l.campo->text();
        bool cabe = ColumnWidths::fits(texto, maximo);
        if (l.campo == txtPassword) {
            // Stored encoded (as long as typed, blanks turned into other characters) here and in the
            // password history.
            maximo = menor(
                maximo, ColumnWidths::of(shared(), QStringLiteral("hpwd")).limit(QLatin1String("password")));
            // The password is measured in characters against the tighter width. For example,
            // usuarios allowing 30 and hpwd allowing 20 gives 20, so a 25-character password is
            // refused with the number 20.
            cabe = maximo == 0 || texto.size() <= maximo;
        }
        if (!cabe) {
            MessageBox::information(QStringLiteral("El campo «%1» admite como máximo %2 caracteres.")
                                        .arg(QString::fromUtf8(l.nombre))
                                        .arg(maximo));
            l.campo->setFocus();
            return false;
        }
    }
    // Any non-empty text returned for the password stops the save and is shown as it is.
    const QString rechazo = clsUsuario::unencodableRefusal(txtPassword->text());
    if (!rechazo.isEmpty()) {
        MessageBox::information(rechazo);
        txtPassword->setFocus();
        return false;
    }
    return true;
}

bool TUsuarioDetalle::ValidaPassword()
{
    // Set first because the clsUsuario rules below check the password held by the object, not the
    // field.
    m_usuario->SetPwd(txtPassword->text());
    // Compared after trimming on both sides; a match clears the password so it must be typed
    // again.
    if (txtUsuario->text().trimmed() == txtPassword->text().trimmed()) {
        MessageBox::information(QStringLiteral("La contraseña no puede ser igual al usuario"));
        txtPassword->clear();
        txtPassword->setFocus();
        return false;
    }
    struct Regla
    {
        std::function<bool()> cumple;
        const char* mensaje;
    };
    // Evaluated in order until the first rule fails. ValidaRotacionPWD returns true for a reused
    // password, which is why its result is inverted.
    const Regla reglas[] = {
        {[this] { return m_usuario->ValidaLongPWD(); },
         "La longitud de la contraseña no es correcta según los requerimientos mínimos."},
        {[this] {
             const bool reused = m_usuario->ValidaRotacionPWD();
             MessageBox::show(m_usuario->takeFailure());
             return !reused;
         },
         "La contraseña ya fue utilizado recientemente."},
        {[this] { return m_usuario->ValidaNumPWD(); },
         "La contraseña no tiene la cantidad mínima requerida de números."},
        {[this] { return ValidaEspeciales(); },
         "La contraseña no tiene la cantidad mínima requerida de caracteres especiales."},
        {[this] { return ValidaMayusculas(); },
         "La contraseña no tiene la cantidad mínima requerida de letras mayúsculas."},
        {[this] { return ValidaMinusculas(); },
         "La contraseña no tiene la cantidad mínima requerida de letras minúsculas."},
    };
    for (const Regla& r : reglas)
        if (!r.cumple()) {
            MessageBox::information(QString::fromUtf8(r.mensaje));
            return false;
        }
    return true;
}

bool TUsuarioDetalle::ConfirmaPasswords()
{
    // Trimmed comparison, so "abc " confirms "abc".
    return txtPassword->text().trimmed() == txtConfirmacion->text().trimmed();
}

void TUsuarioDetalle::btnGuardarClick()
{
    m_usuario->SetUsuario(txtUsuario->text());
    if (!ValidaRequeridos() || !ValidaCaptura())
        return;
    // A failed rule has already shown its specific message; this general one follows it.
    if (!ValidaPassword()) {
        MessageBox::information(QStringLiteral("El formato del password no es correcto."));
        return;
    }
    if (!ConfirmaPasswords()) {
        MessageBox::information(QStringLiteral("El password y su confirmación no coinciden."));
        return;
    }
    m_usuario->SetUsuario(txtUsuario->text());
    m_usuario->SetPwd(txtPassword->text());
    m_usuario->SetDescripcion(txtDescripcion->text());
    m_usuario->SetEmail(txtCorreoElectronico->text());
    m_usuario->SetFechaCambio(Values::dateYmd(dtpCambio->date()));
    m_usuario->SetExpiracion(Values::dateYmd(txtExpiracion->date()));
    m_usuario->SetMotivoCambio(txtMotivo->text());
    // Every save writes the lock time as "19000101" and the attempts flag as "0", so saving also
    // lifts a lock caused by failed attempts.
    m_usuario->SethoraDeBloqueo(QStringLiteral("19000101"));
    m_usuario->SetbloqueadoPorIntentos(QStringLiteral("0"));
    // On a refusal the window stays open with what was typed; it closes with accept only after a
    // save succeeds.
    if (!guarda())
        return;
    MessageBox::information(QStringLiteral("Datos guardados"));
    accept();
}

bool TUsuarioDetalle::guarda()
{
    const QString nombre = txtUsuario->text();
    if (esNuevo()) {
        // A name already taken is refused before the insert. create can still report that the user
        // exists, and that case shows the same message.
        if (m_usuario->Existe(nombre)) {
            MessageBox::information(QStringLiteral("Ese usuario ya existe"));
            return false;
        }
        // A refused insert says why; the window stays with what was typed.
        const UserAccounts::Outcome creado = UserAccounts(shared(), objUsuario.get()).create(*m_usuario);
        if (creado.exists)
            MessageBox::information(QStringLiteral("Ese usuario ya existe"));
        else if (creado.notice.isSet())
            MessageBox::show(creado.notice);
        else if (!creado.done)
            ErrorDisplay::show(creado.error);
        return creado.done;
    }
    if (!m_usuario->Existe(nombre)) {
        // Deleted by someone else while it was being edited: nothing to update.
        MessageBox::information(QStringLiteral("El usuario %1 ya no existe.").arg(nombre.trimmed()));
        // Closes the window as rejected, so the opener does not take it as a save.
        reject();
        return false;
    }
    // A failed update shows its reason and keeps the window open for another try.
    if (!m_usuario->Modificar()) {
        MessageBox::show(m_usuario->takeFailure());
        return false;
    }
    // The log entry with codes "B" and "B2" and the user's name is written only when the opener
    // set objUsuario.
    if (objUsuario)
        objUsuario->Bitacora(QStringLiteral("B"), QStringLiteral("B2"), nombre.trimmed());
    return true;
}

void TUsuarioDetalle::btnBorrarClick()
{
    // Closes without saving anything typed.
    close();
}
