#pragma once
// The maker (entry 0, "lu") and the customers the program is built for.

// Short code of the entry; an empty text for an index above 3.
const char* pkCus_getDomainName(unsigned index);
// Long name of the entry; an empty text for an index above 3.
const char* pkCus_getLongName(unsigned index);
