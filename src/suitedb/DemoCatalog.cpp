/*
 * Holds the fixed demo catalogue as functions that return data. systems() lists each system by a
 * two-letter code, with its modules and their options. profiles() refers to those system codes and
 * to module or "module/option" codes inside them. companies() and profiles() refer by number to
 * payrollTypes(), and the cost centres in companies() use the codes found in classes(). The four
 * larger tables are built once and returned by reference. The smaller lists, including the name
 * pools, are rebuilt on every call.
 */
#include "DemoCatalog.h"

namespace suitedb::demo {

// Module and option codes such as "A" or "A1" repeat from system to system, so an option is only
// unique together with its system code and its module code.
const QList<System>& systems()
{
    // The function-local static is built on the first call, and that initialisation is thread-safe
    // in C++11. Every later call returns a reference to the same list, which stays valid for the
    // rest of the program.
    static const QList<System> list{
        {"US",
         "CONTROL DE USUARIOS",
         {{"A",
           "Perfiles",
           {{"A1", "Alta de perfil"},
            {"A2", "Modificación de perfil"},
            {"A3", "Baja de perfil"},
            {"A4", "Funciones y opciones del perfil"},
            {"A5", "Empresas del perfil"},
            {"A6", "Tipos de nómina del perfil"},
            {"A7", "Centros de costos del perfil"}}},
          {"B",
           "Usuarios",
           {{"B1", "Alta de usuario"},
            {"B2", "Modificación de usuario"},
            {"B3", "Baja de usuario"},
            {"B4", "Asignación de perfiles a usuarios"}}},
          {"C", "Configuración", {{"C1", "Políticas de contraseña y bloqueo"}}},
          {"R", "Reportes", {{"R1", "Reportes de usuarios y permisos"}}}}},
        {"TP",
         "PORTAL DEL TRABAJADOR",
         {{"A",
           "Consultas",
           {{"A1", "Recibos de nómina"},
            {"A2", "Constancia de percepciones"},
            {"A3", "Saldo de vacaciones"}}},
          {"B",
           "Solicitudes",
           {{"B1", "Solicitud de vacaciones"},
            {"B2", "Solicitud de permisos"},
            {"B3", "Constancia laboral"}}},
          {"C", "Datos personales", {{"C1", "Actualizar domicilio"}, {"C2", "Actualizar cuenta bancaria"}}}}},
        {"NM",
         "NOMINA",
         {{"A",
           "Catálogos",
           {{"A1", "Empleados"},
            {"A2", "Puestos"},
            {"A3", "Centros de costos"},
            {"A4", "Conceptos de nómina"},
            {"A5", "Tablas de ISR y subsidio"}}},
          {"B",
           "Movimientos",
           {{"B1", "Percepciones y deducciones"},
            {"B2", "Incidencias"},
            {"B3", "Préstamos y créditos INFONAVIT"},
            {"B4", "Vacaciones"}}},
          {"C", "Cálculo", {{"C1", "Calcular nómina"}, {"C2", "Cerrar periodo"}, {"C3", "Finiquitos"}}},
          {"D", "Reportes", {{"D1", "Recibos de nómina"}, {"D2", "Acumulados"}, {"D3", "Lista de raya"}}},
          {"E", "Timbrado", {{"E1", "Timbrar recibos CFDI"}, {"E2", "Cancelar CFDI"}}},
          {"F", "Herramientas", {}}}},
        {"RH",
         "RECURSOS HUMANOS",
         {{"A", "Expediente", {{"A1", "Datos personales"}, {"A2", "Documentos"}, {"A3", "Contratos"}}},
          {"B", "Capacitación", {{"B1", "Cursos"}, {"B2", "Constancias DC-3"}}},
          {"C", "Evaluación", {{"C1", "Evaluación de desempeño"}}},
          {"D", "Reclutamiento", {{"D1", "Vacantes"}, {"D2", "Candidatos"}}}}},
        {"PP",
         "Portal del Patron",
         {{"A", "Empleados", {{"A1", "Consulta de plantilla"}, {"A2", "Altas y bajas"}}},
          {"B", "IMSS", {{"B1", "Movimientos afiliatorios"}, {"B2", "Cédulas de cuotas"}}},
          {"C", "Reportes", {{"C1", "Costo de nómina"}, {"C2", "Ausentismo"}}}}},
    };
    // Module "F" of NM has an empty option list, so code that walks the options must handle a
    // module with none.
    return list;
}

// Each company row holds its number, name, three identifier strings, a mail domain, an integer,
// the payroll type numbers it uses, and its cost centres. The mail domains match those in the
// users' addresses.
const QList<Company>& companies()
{
    // The integers 45, 20, 20 and 15 add up to 100. Each cost centre has a code, a name, a flag, a
    // class code and its job titles. In every company only the last centre has the flag set to
    // false. Centre codes are unique only within a company: "ALM" and "VTA" each appear in two
    // companies.
    static const QList<Company> list{
        {1,
         "Constructora Altamira, S.A. de C.V.",
         "E5310245104",
         "Monterrey, N.L.",
         "CAL980312KT4",
         "altamira.com.mx",
         45,
         {1, 2},
         {{"ADM", "Administración", true, "CON", {"Contador general", "Auxiliar contable", "Recepcionista"}},
          {"OBR-TS",
           "Obra Torre Sur",
           true,
           "SIN",
           {"Albañil", "Oficial de obra", "Residente de obra", "Ayudante general"}},
          {"OBR-PV",
           "Obra Puente del Valle",
           true,
           "EVE",
           {"Albañil", "Fierrero", "Carpintero de obra negra"}},
          {"MAQ", "Maquinaria y equipo", true, "SIN", {"Operador de maquinaria", "Mecánico"}},
          {"ALM", "Almacén central", false, "SIN", {"Almacenista"}}}},
        {2,
         "Servicios Administrativos Altamira, S.C.",
         "E5310877109",
         "San Pedro Garza García, N.L.",
         "SAA051120PQ1",
         "altamira.com.mx",
         20,
         {2, 4},
         {{"DIR", "Dirección general", true, "CON", {"Director general", "Asistente de dirección"}},
          {"CNT", "Contabilidad", true, "CON", {"Contador general", "Auxiliar contable"}},
          {"RHU", "Recursos humanos", true, "CON", {"Analista de nómina", "Reclutador"}},
          {"SIS", "Sistemas", true, "CON", {"Soporte técnico", "Desarrollador"}},
          {"JUR", "Jurídico", false, "HON", {"Abogado"}}}},
        {3,
         "Transportes del Bajío Altamira, S.A. de C.V.",
         "G1216634102",
         "León, Gto.",
         "TBA110704HX8",
         "transbajio.com.mx",
         20,
         {1, 3},
         {{"OPE", "Operaciones", true, "SIN", {"Chofer de quinta rueda", "Chofer repartidor", "Despachador"}},
          {"TAL", "Taller mecánico", true, "SIN", {"Mecánico diésel", "Ayudante de mecánico"}},
          {"LOG", "Logística", true, "CON", {"Coordinador de rutas", "Monitorista"}},
          {"VTA", "Ventas", false, "CON", {"Ejecutivo de ventas"}}}},
        {4,
         "Comercializadora Norteña del Golfo, S.A. de C.V.",
         "Y6045512107",
         "Tampico, Tamps.",
         "CNG150218RW3",
         "nortenagolfo.com.mx",
         15,
         {1, 2},
         {{"VTA", "Ventas", true, "CON", {"Vendedor de piso", "Gerente de ventas"}},
          {"ALM", "Almacén Tampico", true, "SIN", {"Almacenista", "Montacarguista"}},
          {"CMP", "Compras", true, "CON", {"Comprador", "Jefe de compras"}},
          {"MKT", "Mercadotecnia", false, "CON", {"Diseñador gráfico"}}}},
    };
    // Returned by reference to the static built on the first call, like systems().
    return list;
}

// Profile 6 is the users-administration profile.
const QList<Profile>& profiles()
{
    // The two braced strings are kept as text, not as lists. Their numbers match company numbers
    // and payrollTypes() numbers; for example, profile 9's "{3}" and "{1,3}" match company 3,
    // whose payroll types are {1, 3}. The last two lists name modules, or single options as
    // "module/option", of the profile's own system. For example, profile 2 on "NM" grants module
    // "D" and option "A/A1", which is "Empleados".
    static const QList<Profile> list{
        {1, "NOMINA GENERAL", "NM", "{1,2,3,4}", "{1,2,3}", "S", "S", {"A", "B", "C", "D", "E"}, {}},
        {2, "NOMINA CONSULTA", "NM", "{1,2}", "{1,2}", "N", "N", {"D"}, {"A/A1"}},
        {3, "RECURSOS HUMANOS GENERAL", "RH", "{1,2,3,4}", "{1,2}", "S", "S", {"A", "B", "C", "D"}, {}},
        {4, "PORTAL OPERATIVOS", "TP", "{1,3}", "{1}", "N", "N", {"A"}, {"B/B1", "B/B2"}},
        {5, "PORTAL ADMINISTRATIVOS", "TP", "{2,4}", "{2}", "N", "S", {"A", "B", "C"}, {}},
        {6, "ADMINISTRADOR DE USUARIOS", "US", "{1,2,3,4}", "{}", "N", "N", {"A", "B", "C", "R"}, {}},
        {7, "AUDITORIA DE USUARIOS", "US", "{}", "{}", "N", "N", {"R"}, {}},
        {8, "PORTAL DEL PATRON CONSULTA", "PP", "{1,2,3,4}", "{}", "N", "N", {"A", "C"}, {}},
        {9, "NOMINA TRANSPORTES", "NM", "{3}", "{1,3}", "S", "N", {"A", "B", "C", "D"}, {}},
        {10, "RECLUTAMIENTO", "RH", "{2}", "{2}", "N", "N", {"D"}, {"A/A1"}},
    };
    // Profile numbers run from 1 to 10 without gaps, and users() refers to profiles by these
    // numbers.
    return list;
}

// Each user row gives a login, full name, mail, password, a day count, a state, profile numbers, a
// further integer and a workstation name.
const QList<User>& users()
{
    // The day count agrees with the state. It is 3 and 5 for the two AboutToExpire users, -12 for
    // the Expired one, and larger positive values for the rest. AMARTINEZ and RSANCHEZ have
    // positive counts but are kept apart by the Deactivated and Locked states. ADMINISTRADOR lists
    // profile 6 first, and PORTALRH holds three profiles from three different systems.
    static const QList<User> list{
        {"ADMINISTRADOR",
         "Administrador del sistema",
         "sistemas@altamira.com.mx",
         "Admin#2025",
         60,
         UserState::Active,
         {6, 1, 3},
         900,
         "ALT-MTY-SIS01"},
        {"JPEREZ",
         "Juan Pérez López",
         "juan.perez@altamira.com.mx",
         "Nomina#2025",
         75,
         UserState::Active,
         {1},
         700,
         "ALT-MTY-NOM02"},
        {"MGARCIA",
         "María García Hernández",
         "maria.garcia@altamira.com.mx",
         "Recursos#24",
         40,
         UserState::Active,
         {2, 3},
         650,
         "ALT-SPG-RH01"},
        {"LRAMIREZ",
         "Luis Ramírez Ortega",
         "luis.ramirez@transbajio.com.mx",
         "Vence#2025a",
         3,
         UserState::AboutToExpire,
         {9},
         420,
         "TBA-LEO-OPE03"},
        {"GLOPEZ",
         "Guadalupe López Salinas",
         "guadalupe.lopez@altamira.com.mx",
         "Quincena#1",
         5,
         UserState::AboutToExpire,
         {2},
         380,
         "ALT-MTY-NOM04"},
        {"CTORRES",
         "Claudia Torres Medina",
         "claudia.torres@nortenagolfo.com.mx",
         "Expira#2024",
         -12,
         UserState::Expired,
         {2},
         510,
         "CNG-TAM-VTA01"},
        {"AMARTINEZ",
         "Alberto Martínez Ruiz",
         "alberto.martinez@altamira.com.mx",
         "Baja#2024x",
         30,
         UserState::Deactivated,
         {2},
         800,
         "ALT-MTY-ADM05"},
        {"RSANCHEZ",
         "Rosa Sánchez Villarreal",
         "rosa.sanchez@transbajio.com.mx",
         "Bloqueo#25",
         50,
         UserState::Locked,
         {9},
         300,
         "TBA-LEO-NOM01"},
        {"EHERNANDEZ",
         "Eduardo Hernández Cruz",
         "eduardo.hernandez@altamira.com.mx",
         "Capital#77",
         85,
         UserState::Active,
         {3, 8},
         260,
         "ALT-SPG-RH02"},
        {"AUDITOR",
         "Auditoría interna",
         "auditoria@altamira.com.mx",
         "Revisa#2025",
         20,
         UserState::Active,
         {7},
         200,
         "ALT-SPG-AUD01"},
        {"PORTALRH",
         "Administración del portal del trabajador",
         "portal@altamira.com.mx",
         "Portal#2025",
         65,
         UserState::Active,
         {10, 8, 4},
         150,
         "ALT-SPG-RH03"},
        {"CAPTURISTA",
         "Capturista de incidencias",
         "incidencias@altamira.com.mx",
         "Captura#25",
         30,
         UserState::Active,
         {2},
         90,
         "ALT-MTY-NOM06"},
    };
    // There are twelve fixed users, and the order of the list is kept as written.
    return list;
}

// Each entry is "code|label", so callers split on the pipe. The codes are the class codes used by
// the cost centres in companies().
QStringList classes()
{
    return {"SIN|Sindicalizado", "CON|Confianza", "EVE|Eventual", "HON|Honorarios asimilados"};
}

// Type 0 is defined here, but no company lists it; the companies use only 1 to 4.
QList<QPair<int, QString>> payrollTypes()
{
    return {
        {0, "ESPECIAL"}, {1, "SEMANAL"}, {2, "QUINCENAL"}, {3, "CATORCENAL"}, {4, "ASIMILADOS A SALARIOS"}};
}

// Each entry is "name|description", split on the pipe like classes().
QStringList reports()
{
    // The names are written in capitals without accents and sorted alphabetically.
    return {"ACUMULADOS ANUALES|Acumulados anuales de percepciones y deducciones",
            "CEDULA DE CUOTAS IMSS|Cédula de cuotas obrero patronales",
            "COSTO POR CENTRO|Costo de la nómina por centro de costos",
            "INCIDENCIAS DEL PERIODO|Faltas, incapacidades y horas extra del periodo",
            "LISTA DE RAYA|Lista de raya del periodo",
            "PLANTILLA DE PERSONAL|Plantilla de personal activo",
            "RECIBOS DE NOMINA|Recibos de nómina timbrados",
            "ROTACION DE PERSONAL|Altas y bajas del periodo",
            "VACACIONES PENDIENTES|Días de vacaciones pendientes por empleado"};
}

// Returns a new list on every call, so a caller that draws many names can keep one copy instead of
// calling again.
QStringList maleNames()
{
    // Holds 24 names in the same count as femaleNames(). Compound names such as "Miguel Ángel" are
    // single entries, so a name drawn from the list may contain a space.
    return {"José",    "Juan",     "Luis",    "Carlos",  "Jorge",  "Miguel Ángel", "Francisco", "Alejandro",
            "Ricardo", "Fernando", "Roberto", "Eduardo", "Javier", "Arturo",       "Héctor",    "Raúl",
            "Sergio",  "Martín",   "Gerardo", "Jesús",   "Óscar",  "Manuel",       "Rafael",    "Alfredo"};
}

// Returns a new list on every call, like maleNames().
QStringList femaleNames()
{
    // Holds 24 names, the same count as maleNames(), so a draw by index can use either list with
    // the same range.
    return {"María",     "Guadalupe", "Ana",      "Patricia", "Verónica",  "Claudia", "Laura",  "Gabriela",
            "Alejandra", "Rosa",      "Leticia",  "Adriana",  "Elizabeth", "Sofía",   "Mónica", "Daniela",
            "Araceli",   "Yolanda",   "Fernanda", "Mariana",  "Karla",     "Silvia",  "Lorena", "Teresa"};
}

// Returns a new list on every call; the names in this pool include accented characters.
QStringList surnames()
{
    // Holds 48 surnames, eight on each of six rows, with no repeats.
    return {"Hernández",  "García",  "Martínez",  "López",  "González", "Rodríguez", "Pérez",     "Sánchez",
            "Ramírez",    "Cruz",    "Flores",    "Gómez",  "Morales",  "Vázquez",   "Reyes",     "Jiménez",
            "Torres",     "Díaz",    "Gutiérrez", "Ruiz",   "Mendoza",  "Aguilar",   "Ortiz",     "Moreno",
            "Castillo",   "Romero",  "Álvarez",   "Méndez", "Chávez",   "Rivera",    "Juárez",    "Ramos",
            "Domínguez",  "Herrera", "Medina",    "Castro", "Vargas",   "Guzmán",    "Velázquez", "Salazar",
            "Villarreal", "Garza",   "Treviño",   "Cantú",  "Salinas",  "Elizondo",  "Zamora",    "Ibarra"};
}

} // namespace suitedb::demo
