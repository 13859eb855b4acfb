# The maker's web site, named and linked by the window on the desktop (net/)
# and in the browser (web/).
set(KELVARO_WEBSITE_URL "https://www.example.com/" CACHE STRING
    "The maker's web site, opened by the link controls (an http or https address)")
set(KELVARO_WEBSITE_OTHER_TLD "net" CACHE STRING
    "Top-level domain of the maker's second web site, named beside the first (empty: none)")

# The address is compiled into the program, and no user text ever reaches it:
# accept only a plain http(s) address without quotes, spaces or user info.
if(NOT KELVARO_WEBSITE_URL MATCHES
        "^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?(/[A-Za-z0-9._~/%?&=+#-]*)?$")
    message(FATAL_ERROR "KELVARO_WEBSITE_URL is not a plain http(s) address: ${KELVARO_WEBSITE_URL}")
endif()
if(NOT KELVARO_WEBSITE_OTHER_TLD MATCHES "^[A-Za-z0-9-]*$")
    message(FATAL_ERROR "KELVARO_WEBSITE_OTHER_TLD is not a domain label: ${KELVARO_WEBSITE_OTHER_TLD}")
endif()
