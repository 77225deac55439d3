// The hello door's one procedure: it greets the caller by first name and hands the caller back.
#pragma once

[[noreturn]] void HelloMain();
