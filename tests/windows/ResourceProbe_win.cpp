// A program that does nothing: it only carries one of our programs' Windows resources, so that the
// cross build can check them without building the program itself (which needs Qt for Windows).
int main()
{
    return 0;
}
