#pragma once

#include <QString>

namespace Quillfen::Sql {

// How a target signs in to its server.
enum class SqlSignIn {
    // A Microsoft Entra access token asked of the SQL service's token credential.
    Entra = 0,
    // Integrated sign-in of the user running the program.
    Windows = 1,
    // A SQL Server login; its password is kept by SqlPasswords.
    SqlLogin = 2,
};

// The member's name, as diagnostics write it ("Entra", "Windows", "SqlLogin").
QString SqlSignInName(SqlSignIn signIn);

}
