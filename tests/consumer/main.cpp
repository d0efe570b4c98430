// Builds a list through the library's operations, changes it, prints it and
// releases it, as a program of someone else's would.
#include <linked_list.hpp>

int main()
{
    Node* head = nullptr;
    insert_at_head(head, 2);
    Node* tail = head;
    insert_at_tail(tail, 3);
    insert_at_head(head, 1);
    insert_at_postion(head, 9, 3);
    display(head);
    deleteNode(3, head);
    display(head);
    delete head;
}
