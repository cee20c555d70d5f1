#include "tirvo/tirvoconn.h"

namespace tirvo {

QSqlDatabase TIRVOConn()
{
    return QSqlDatabase::database(QString::fromLatin1(VerbindungsName), false);
}

} // namespace tirvo
