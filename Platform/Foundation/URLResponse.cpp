/*
 * Turns an HTTP status code into English text in two steps: an exact search of one table, then a
 * fallback chosen by the code's hundreds digit. Both tables are constant and the function keeps no
 * state, so a call depends on its argument alone.
 */
#include "Platform/Foundation/URLResponse.h"

namespace
{
struct StatusText
{
    int code;
    const char* text;
};

// Searched front to back, so the order of the rows does not affect the result as long as each code
// appears once.
const StatusText kStatusTexts[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {426, "Upgrade Required"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
};

const char* const kStatusClassTexts[] = {"Informational", "Success", "Redirection", "Client Error", "Server Error"};
} // namespace

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode)
{
    for (const StatusText& entry : kStatusTexts)
    {
        if (entry.code == statusCode)
            return entry.text;
    }
    // 306 has no row: 306 / 100 is 3, which picks index 2, "Redirection". Codes such as 0, -1 or
    // 600 fall outside 1 to 5 and must not index the array.
    const int statusClass = statusCode / 100;
    return statusClass >= 1 && statusClass <= 5 ? kStatusClassTexts[statusClass - 1] : "Unknown Status";
}
